#pragma once

#include <QByteArray>
#include <QString>

#include <shapefil.h>

#include <memory>

class QIODevice;

// The bytes of a dBase table as shapelib reads them, through its file hooks:
// buffered, so that reading record after record costs no system call each,
// and bounded, so that a request for bytes beyond the end of the file is
// noticed instead of being served by whatever the file system gives.
struct DbfSource
{
    explicit DbfSource(QIODevice *device);
    ~DbfSource();

    // Opens the table through shapelib, reading `table` and, when it
    // exists, the code page file at `codePageBase` + ".cpg". Returns null
    // with `error` set when shapelib refuses it.
    static DBFHandle openTable(DbfSource *table, const QString &codePageBase, QString *error);
    // The text of shapelib's last complaint on this thread.
    static QString lastLibraryError();

    qint64 read(char *to, qint64 wanted);

    QIODevice *device;
    std::unique_ptr<QIODevice> ownedDevice;
    qint64 size = 0;
    qint64 position = 0;
    bool pastEnd = false;

private:
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
};
