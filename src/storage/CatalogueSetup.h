#pragma once
// The program settings that opening, saving, closing and sorting bases follow. The settings record
// (settings/Settings.h) holds them as its parts, so the catalogue and the sort see every change made
// in the settings dialog without the storage code knowing the settings file.

#include <cstdint>

namespace orvisto {

struct TCatalogueSetup {
    bool MakeBackUp = false;
    bool DebtWarnings = false;
    int32_t DebtWarningDays = 15;
    bool LogEnabled = true;
    bool LogLimited = true;
    int32_t LogMaxSizeLimit = 200; // units of 1024 bytes
    bool AutoSave = true;
    int32_t AutoSaveMinutes = 20;
    bool ConfirmExiting = true;
    bool operator==(const TCatalogueSetup&) const = default;
};

// The settings that sorting follows. CollatedSort orders text and dictionary columns as the
// interface language does (case ignored, numbers inside texts by value); off, by the texts' bytes.
struct TSortSetup {
    bool DebtMoveToFirst = false;
    bool CollatedSort = true;
    bool operator==(const TSortSetup&) const = default;
};

} // namespace orvisto
