// Writes the program's emblem as the PNG its desktop entry shows.
#include "ui/ProgramIcon.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmere_icon <icon.png>\n");
        return 2;
    }
    if (!qm::ProgramEmblemImage(256).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "quillmere_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
