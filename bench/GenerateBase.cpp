// orvisto-genbase N out.ovb [--password P] [--seed S]: writes a generated base, for trying the
// program on a large collection or for profiling outside the benchmarks.
#include "BaseGenerator.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string password;
    uint32_t seed = orvisto::bench::kBenchSeed;
    const char* positional[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
            password = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (count < 2 && argv[i][0] != '-') {
            positional[count++] = argv[i];
        } else {
            count = -1;
            break;
        }
    }
    char* end = nullptr;
    const long records = count == 2 ? std::strtol(positional[0], &end, 10) : -1;
    if (count != 2 || *end != '\0' || records < 0 || records > 10000000) {
        std::fprintf(stderr, "usage: %s N out.ovb [--password P] [--seed S]\n", argv[0]);
        return 2;
    }
    // The store takes a bare file name relative to the program folder; here it means the current one.
    const std::string path =
        QFileInfo(QString::fromLocal8Bit(positional[1])).absoluteFilePath().toStdString();
    const auto made = orvisto::bench::GenerateBase(path, int(records), password, seed);
    if (!made.written) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %d records, LastID %d%s\n", path.c_str(), made.records, made.lastId,
                password.empty() ? "" : ", full password");
    return 0;
}
