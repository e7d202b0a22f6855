#pragma once
// The structure of a new base written in one place: "Common", "Format", the dictionaries'
// sections, "Columns" and "Carriers". The base setup, the generator of large bases and the demo
// base's generator write new bases through it.

#include <cstdint>
#include <string>
#include <vector>

namespace orvisto {

class TIniFile;

struct TBaseDesign {
    std::string name;
    std::vector<std::string> columnNames;  // one per column
    std::vector<int32_t> columnCodes;      // type codes, one per column
    std::vector<std::string> dictionaries; // names, from dictionary 1
    bool autoNum = false;
    bool autoGroup = false;
    int32_t firstNum = 1;
    int32_t autoNumField = -1;
    bool copyPicture = false;
    std::string pictureDir;            // as stored
    std::vector<std::string> carriers; // the base's own carriers, one per line as typed
};

// Clears the document and writes the design into it: LastID 0, version 201, the signature of a base
// without a password made from createDay, every column shown in its own place with no width.
void WriteNewBase(TIniFile& ini, const TBaseDesign& design, int32_t createDay);
// "Carriers" anew: each line that is not blank, trimmed, as "1", "2", ... and "Count".
void WriteCarriers(TIniFile& ini, const std::vector<std::string>& lines);
// The picture folder as stored: with a trailing separator, the base file's folder taken out of it
// (compared without regard to case), so a folder inside the base's one stays relative. No folder
// is stored as a lone backslash.
std::string StoredPictureDir(std::string folder, const std::string& baseFile);
// The stored picture folder as this platform names it: a lone backslash is none (the base's own
// folder), and backslashes of a relative folder are separators.
std::string PictureDirHere(const std::string& stored);

} // namespace orvisto
