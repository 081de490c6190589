#include "app/start_modul.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavi"));
    QApplication::setOrganizationName(QStringLiteral("Tavi"));
    QApplication::setQuitOnLastWindowClosed(false);
    return start_tavi(QApplication::arguments());
}
