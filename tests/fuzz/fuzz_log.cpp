// The log reader on any bytes: every query on every entry, then the writer. What is written must
// read back to the same entries and write the same bytes again.
#include "storage/BaseModel.h"
#include "storage/LogFile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <string_view>

using orvisto::TBase;
using orvisto::TLog;

namespace {

QByteArray Written(const TLog& log) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!log.WriteTo(buffer)) std::abort();
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TLog log;
    log.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));

    const TBase base;
    size_t total = 0;
    for (int i = 0; i < log.EntryCount(); ++i) {
        total += size_t(log.EntryAction(i));
        total += log.EntryTimeText(i).size();
        total += log.EntryContactName(i, base).size();
        total += log.EntryRecordName(i, base).size();
    }
    (void)total;

    const QByteArray once = Written(log);
    TLog again;
    again.LoadFromBytes(std::string_view(once.constData(), size_t(once.size())));
    if (again.EntryCount() != log.EntryCount()) std::abort();
    if (Written(again) != once) std::abort();
    return 0;
}
