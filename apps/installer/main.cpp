#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The installer's window comes later; until then the program starts and ends cleanly.
    return 0;
}
