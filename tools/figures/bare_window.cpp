// The floor of the start-up figures: the least Qt Widgets window, with one line of text so that
// its first paint can be told from an empty window.
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Palvero Hub"));
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1280, 720);
    window.show();
    return application.exec();
}
