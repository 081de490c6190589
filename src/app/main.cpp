/*
 * Program entry: raises the descriptor limit before Qt starts, names the application, keeps it
 * running with no windows open and hands the arguments to start_tavi.
 */
#include "app/start_modul.h"
#include "platform/descriptor_limit.h"

#include <QApplication>

int main(int argc, char** argv) {
    raise_descriptor_limit(); // every webcam serves its viewers
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavi"));
    QApplication::setOrganizationName(QStringLiteral("Tavi"));
    QApplication::setQuitOnLastWindowClosed(false);
    return start_tavi(QApplication::arguments());
}
