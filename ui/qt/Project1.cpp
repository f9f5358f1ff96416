// The program entry: one window, its event loop, and nothing read from outside.

#include "Application.h"
#include "measurement/RunTimeLib.h"
#include "uFormMain.h"

#include <QIcon>

int main(int argc, char** argv)
{
    measurement::Random random; // seeded once from the clock
    TApplication::IgnoreRuntimeDirectoryWarnings();
    TApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/trilab/trilab.png")));

    TFormMain FormMain([&random](std::int32_t bound) { return random.Below(bound); });
    FormMain.show();
    return app.exec();
}
