#pragma once
// The column layout dialog's state: one entry per column of the base with its caption, display
// position and shown flag; the check list shows them in display order. OK writes them into the
// base's columns and its "Columns" section.

#include <string>
#include <vector>

namespace orvisto {

class TBase;
class TCatalogue;
class TDesignWindows;
class TMainWindowPort;
struct TSetup;

struct TTordr {
    std::string name;
    int order = 1; // display position from 1
    bool show = true;
};

class TColumnSetup {
public:
    std::vector<TTordr> Tordr; // in column order
    int LayoutBaseIndex = -1;
    int Selected = 0; // the selected item (display position from 0)

    // Every showing: the entries from the base's columns, the first item selected.
    void Show(const TBase& base, int b);
    int Count() const { return int(Tordr.size()); }
    // The column shown at display position p (from 0), -1 when none.
    int ColumnAt(int p) const;
    std::string ItemText(int p) const;
    bool ItemChecked(int p) const;

    bool UpEnabled() const { return Selected > 0; }
    bool DownEnabled() const { return Selected + 1 < Count(); }
    void Select(int p);
    void MoveUp();
    void MoveDown();
    // The check mark of item p changed; the last shown column cannot be hidden: false when the
    // selected item had to be checked again.
    bool SetChecked(int p, bool checked);

    // OK: the positions and flags into the base's columns and its document.
    void Ok(TBase& base) const;
};

// The column layout command on base b: the dialog; on OK the base shown again and, with
// AutoSizeCols, its columns fitted. The autosave waits while the window is open.
bool ColumnSetupCommand(TCatalogue& catalogue, int b, TDesignWindows& windows, TMainWindowPort& window,
                        const TSetup& setup);

} // namespace orvisto
