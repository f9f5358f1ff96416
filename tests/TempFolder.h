#pragma once

// A fixture's own scratch folder, removed after the test, for the files a command writes.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <string>

namespace testing_support {

class TempFolder : public testing::Test {
protected:
    std::string File(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QTemporaryDir dir;
};

} // namespace testing_support
