// Runs a fuzz target over every file of the folders or files given, so the seed corpus and every
// input a fuzzer once found stay regression tests in builds without libFuzzer.
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void runOne(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                runOne(it.next());
                ++count;
            }
        } else {
            runOne(arg);
            ++count;
        }
    }
    // The empty input and a few odd lengths are always worth one run.
    static const uint8_t odd[] = {0, '[', ']', '=', '\r', '\n', 0xff, '0', '1'};
    for (size_t n = 0; n <= sizeof odd; ++n) LLVMFuzzerTestOneInput(odd, n);
    std::printf("%d corpus inputs ran without a fault\n", count);
    return 0;
}
