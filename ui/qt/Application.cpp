/*
 * Drops Qt's runtime directory warnings and shows errors in a modal box. The application name and
 * the box title both come from the executable's path through the same function, so they agree.
 */
#include "Application.h"

#include "drawing/RuntimeDirWarning.h"
#include "measurement/Report.h"

#include <QFileInfo>
#include <QMessageBox>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(TitleFor(applicationFilePath()));
}

namespace {

QtMessageHandler nextHandler = nullptr;

void SkipRuntimeDirectoryWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (drawing::IsRuntimeDirectoryWarning(type, message))
        return;
    if (nextHandler)
        nextHandler(type, context, message);
}

} // namespace

void TApplication::IgnoreRuntimeDirectoryWarnings()
{
    // The replaced handler is kept so other messages still reach it. Install once only: a second
    // call would make the filter its own next handler and recurse without end.
    nextHandler = qInstallMessageHandler(SkipRuntimeDirectoryWarnings);
}

QString TApplication::TitleFor(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    // "TriLab.v2.exe" is cut to "TriLab" and ends as "Trilab"; ".bin" leaves an empty name,
    // returned as it is.
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString TApplication::ReportText(const QString& message)
{
    return QString::fromStdString(measurement::ReportText(message.toStdString()));
}

void TApplication::ShowException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, TitleFor(applicationFilePath()), ReportText(message),
                    QMessageBox::Ok, activeWindow());
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.setTextFormat(Qt::PlainText); // the message may quote user text: never interpret it
    box.exec();
}
