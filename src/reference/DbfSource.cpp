/*
 * Puts shapelib's file access on top of a QIODevice. openTable() installs the hooks and opens a
 * made-up name; the open hook answers it with the caller's source, or with a new one for the code
 * page file. From then on the read and seek hooks work on that source's position, and read()
 * serves them from its buffer. The request and the last error text are kept per thread.
 */
#include "reference/DbfSource.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

const qint64 bufferBytes = 64 * 1024;

// What the hooks hand out while shapelib opens a table. shapelib keeps no
// pointer of the caller's, so the table in the making is known per thread.
struct OpenRequest
{
    DbfSource *table = nullptr;
    QString codePageBase;
    bool tableGiven = false;
};

// Points at a local of openTable() and is set only while DBFOpenLL runs; at other times the open
// hook finds null and opens nothing.
thread_local OpenRequest *currentRequest = nullptr;
thread_local QString lastError;

DbfSource *sourceOf(SAFile file)
{
    return reinterpret_cast<DbfSource *>(file);
}

// shapelib asks for "<name>.dbf" and "<name>.cpg" (then the upper-case
// forms) after replacing the extension of the name it was given. The table
// is always the one already checked, whatever its file is called.
SAFile openHook(const char *filename, const char *)
{
    OpenRequest *request = currentRequest;
    if (!request)
        return nullptr;
    const QByteArray name = QByteArray(filename).toLower();
    if (name.endsWith(".dbf")) {
        // The source has a single position, so it is handed out once for each request.
        if (request->tableGiven)
            return nullptr;
        request->tableGiven = true;
        return reinterpret_cast<SAFile>(request->table);
    }
    if (!name.endsWith(".cpg") || request->codePageBase.isEmpty())
        return nullptr;
    const QString extension = QString::fromLatin1(QByteArray(filename).right(4));
    auto file = std::make_unique<QFile>(request->codePageBase + extension);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    auto *source = new DbfSource(file.get());
    source->ownedDevice = std::move(file);
    // One code page file is enough: with the base name cleared, later requests get null. If
    // opening failed, the name is still there for the upper-case form.
    request->codePageBase.clear();
    return reinterpret_cast<SAFile>(source);
}

SAOffset readHook(void *to, SAOffset size, SAOffset count, SAFile file)
{
    if (size == 0 || count == 0)
        return 0;
    const qint64 wanted = qint64(size * count);
    // The hook counts whole items, as fread does: 100 bytes read in items of 32 are reported as 3.
    return SAOffset(sourceOf(file)->read(static_cast<char *>(to), wanted) / qint64(size));
}

SAOffset writeHook(void *, SAOffset, SAOffset, SAFile)
{
    return 0;
}

SAOffset seekHook(SAFile file, SAOffset offset, int whence)
{
    DbfSource *source = sourceOf(file);
    qint64 target = qint64(offset);
    if (whence == SEEK_CUR)
        target += source->position;
    else if (whence == SEEK_END)
        target += source->size;
    if (target < 0)
        return SAOffset(-1);
    // A target beyond the end is accepted here; read() notices it once bytes are wanted there.
    source->position = target;
    return 0;
}

SAOffset tellHook(SAFile file)
{
    return SAOffset(sourceOf(file)->position);
}

int flushHook(SAFile)
{
    return 0;
}

int closeHook(SAFile file)
{
    DbfSource *source = sourceOf(file);
    // The table's own source belongs to its reader; a code page file's
    // source was made by the open hook.
    if (source->ownedDevice)
        delete source;
    return 0;
}

int removeHook(const char *)
{
    return -1;
}

void errorHook(const char *message)
{
    lastError = QString::fromLocal8Bit(message);
}

} // namespace

DbfSource::DbfSource(QIODevice *device) : device(device), size(device->size()) {}

DbfSource::~DbfSource() = default;

qint64 DbfSource::read(char *to, qint64 wanted)
{
    // Noted before reading, and kept from then on; the read itself still gives the bytes that
    // exist.
    if (position + wanted > size)
        pastEnd = true;
    qint64 done = 0;
    while (done < wanted && position < size) {
        // Bytes left in the buffer from the current position. With 65536 buffered from 0 and the
        // position at 65500 there are 36: a request for 100 copies those, refills from 65536 and
        // copies the other 64.
        const qint64 inBuffer = m_bufferStart + m_buffer.size() - position;
        if (position < m_bufferStart || inBuffer <= 0) {
            if (!device->seek(position))
                break;
            m_buffer.resize(std::max(bufferBytes, wanted - done));
            const qint64 got = device->read(m_buffer.data(), m_buffer.size());
            if (got <= 0) {
                m_buffer.clear();
                break;
            }
            m_buffer.resize(got);
            m_bufferStart = position;
            continue;
        }
        const qint64 step = std::min(inBuffer, wanted - done);
        std::memcpy(to + done, m_buffer.constData() + (position - m_bufferStart), size_t(step));
        done += step;
        position += step;
    }
    return done;
}

DBFHandle DbfSource::openTable(DbfSource *table, const QString &codePageBase, QString *error)
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = openHook;
    hooks.FRead = readHook;
    hooks.FWrite = writeHook;
    hooks.FSeek = seekHook;
    hooks.FTell = tellHook;
    hooks.FFlush = flushHook;
    hooks.FClose = closeHook;
    hooks.Remove = removeHook;
    hooks.Error = errorHook;

    OpenRequest request;
    request.table = table;
    request.codePageBase = codePageBase;
    lastError.clear();
    currentRequest = &request;
    // The name never reaches the file system; its extension alone tells the open hook what is
    // wanted.
    DBFHandle handle = DBFOpenLL("table.dbf", "rb", &hooks);
    currentRequest = nullptr;
    if (!handle)
        *error = lastError;
    return handle;
}

QString DbfSource::lastLibraryError()
{
    return lastError;
}
