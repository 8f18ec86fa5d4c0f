#pragma once

// For tests of what a process opens once (Qt's sound server, a lazily opened library): the
// libraries mapped into this process, and a case of this same test program run in a child
// process of its own, read back from the "name=value" lines it prints.

#include <QCoreApplication>
#include <QFile>
#include <QMultiMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace velmora::test {

inline bool isMapped(const char *library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// What the child printed, and how it ended; empty when it did not end within the wait.
struct ChildCase {
    QMultiMap<QString, QString> lines;
    QString output;
    int exitCode = -1;

    QString value(const char *name) const { return lines.value(QString::fromLatin1(name)); }
    // Every value printed under name, in the order printed.
    QStringList values(const char *name) const {
        QStringList list = lines.values(QString::fromLatin1(name));
        std::reverse(list.begin(), list.end());
        return list;
    }
};

// Runs the cases matching filter in a child with environment added to this process's own.
inline ChildCase runCaseInChild(const QString &filter, std::initializer_list<std::pair<QString, QString>> environment,
                                int waitMs = 60000) {
    QProcess child;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : environment)
        childEnvironment.insert(name, value);
    child.setProcessEnvironment(childEnvironment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ChildCase run;
    if (!child.waitForFinished(waitMs))
        return run;
    run.exitCode = child.exitCode();
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString &line : run.output.split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            run.lines.insert(line.left(equals), line.mid(equals + 1));
    }
    return run;
}

} // namespace velmora::test
