#pragma once
// Helpers shared by the test programs: temporary folders, files, and a way to lose root's
// privileges for a moment so that permission failures are real even when tests run as root.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace orvisto::test {

// A temporary folder that every user may enter and write, removed at the end of the test.
class TTempFolder {
public:
    TTempFolder();
    std::string Path() const { return dir.path().toStdString(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }

private:
    QTemporaryDir dir;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// While alive, file permissions are checked as an ordinary user: when the process runs as root its
// effective user becomes "nobody" (the saved user stays root, so the destructor takes it back).
class TScopedUnprivileged {
public:
    TScopedUnprivileged();
    ~TScopedUnprivileged();
    TScopedUnprivileged(const TScopedUnprivileged&) = delete;
    TScopedUnprivileged& operator=(const TScopedUnprivileged&) = delete;
    // The user id files must belong to for the unprivileged user to own them.
    static unsigned UserId();

private:
    bool dropped = false;
};

// Path of a file under tests/fixtures.
std::string Fixture(const std::string& relative);

// Copies these folders of the shipped data/ (with their subfolders) into a program folder, so a
// window starts there with its language texts, skins and pictures.
void CopyProgramData(const std::string& program,
                     std::initializer_list<const char*> folders = {"languages", "skins", "splash"});

// The thread sanitizer's runtime cannot follow a process start (Qt's fork of a helper program
// fails inside it), so tests that run another program leave that step out under it.
#if defined(__SANITIZE_THREAD__)
#define ORVISTO_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVISTO_TEST_THREAD_SANITIZER 1
#endif
#endif
#ifdef ORVISTO_TEST_THREAD_SANITIZER
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif

} // namespace orvisto::test
