#include <QApplication>
#include <QLibrary>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvane 5.0"));

    QLibrary control(QApplication::applicationDirPath() + QStringLiteral("/libMrvn5Control.so"));
    if (!control.load()) {
        QMessageBox::critical(nullptr, QStringLiteral("Morvane 5.0"), control.errorString());
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Morvane 5.0"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
