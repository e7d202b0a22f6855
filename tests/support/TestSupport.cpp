#include "TestSupport.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace orvisto::test {

namespace {
constexpr unsigned kNobody = 65534;
}

TTempFolder::TTempFolder() {
    EXPECT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

TScopedUnprivileged::TScopedUnprivileged() {
    if (::geteuid() == 0) dropped = ::seteuid(kNobody) == 0;
}

TScopedUnprivileged::~TScopedUnprivileged() {
    if (dropped && ::seteuid(0) != 0) std::abort();
}

unsigned TScopedUnprivileged::UserId() {
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

std::string Fixture(const std::string& relative) {
    return std::string(ORVISTO_FIXTURES) + "/" + relative;
}

} // namespace orvisto::test
