#include "exchange/CsvImport.h"

#include "core/Characters.h"
#include "data/BatchedInsert.h"
#include "data/BulkStatement.h"
#include "data/BulkWriter.h"
#include "exchange/CodeForm.h"
#include "data/Connection.h"
#include "exchange/CsvReader.h"
#include "exchange/LineKeys.h"
#include "exchange/ReferenceLists.h"
#include "data/Savepoint.h"
#include "exchange/SpreadsheetNumber.h"
#include "data/ValueConversion.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace {

const QString cornCrop = QStringLiteral("041");
const QString cropColumn = QStringLiteral("crop_code");
const QChar keySeparator = QChar(0x1f);
// The producers whose presence is remembered at a time: enough for the lines
// of a producer to ask once, however many producers a file names.
const qsizetype producersRemembered = 4096;

// Whether typed text is a decimal's plain text as Decimal::toString() writes it
// for the column's places ("-12.50", "0.05"), so it can be bound as typed.
bool isPlainDecimal(const QString &typed, int places)
{
    qsizetype at = typed.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype wholeStart = at;
    while (at < typed.size() && typed.at(at).isDigit() && typed.at(at).unicode() < 0x80)
        ++at;
    const qsizetype wholeDigits = at - wholeStart;
    if (wholeDigits == 0 || (wholeDigits > 1 && typed.at(wholeStart) == QLatin1Char('0')))
        return false;
    if (places == 0)
        return at == typed.size();
    if (at >= typed.size() || typed.at(at) != QLatin1Char('.') || typed.size() - at - 1 != places)
        return false;
    for (++at; at < typed.size(); ++at) {
        if (!typed.at(at).isDigit() || typed.at(at).unicode() >= 0x80)
            return false;
    }
    return true;
}

// Whether the text is empty or only spaces, without trimming a copy of it.
bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// The ASCII text's bytes, reusing their room.
void setAscii(QByteArray &bytes, const QString &text)
{
    bytes.resize(text.size());
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(text.at(i).unicode());
}

QString equalsTerms(const QStringList &columns)
{
    QStringList terms;
    for (const QString &column : columns)
        terms << column + QStringLiteral(" = ?");
    return terms.join(QStringLiteral(" AND "));
}

QString databaseText(const Connection &connection)
{
    return QStringLiteral("database error %1: %2").arg(connection.dbErrorCode(), connection.dbErrorText());
}

// One reading of the file: its header, the checks of each line and the
// statements they use. A writing pass writes each row as its line passes (on
// PostgreSQL in batches, a round trip each) and stops at the first bad line.
// A checking pass writes nothing and reads the whole file, to count and
// report every bad line.
class ImportPass
{
public:
    enum class Mode { Write, Check };

    ImportPass(Connection &connection, const ExchangeTable &table, Mode mode, bool replace, TextEncoding encoding)
        : m_connection(connection), m_table(table), m_definition(table.definition()), m_mode(mode),
          m_replace(replace), m_encoding(encoding)
    {
        for (const DataViewColumn &column : m_definition.columns) {
            m_columnFields.push_back(m_definition.field(column.name));
            m_columnRules.push_back(m_definition.validation(column.name));
        }
    }

    ImportReport run(const QString &path);
    // PostgreSQL frees no statement while a failed transaction awaits its
    // rollback: the statements go once the savepoint is settled.
    void freeStatements();

private:
    bool prepareStatements();
    QList<int> indexes(const QStringList &columns) const;
    bool takeHeader(const CsvReader::Record &record, char separator);
    bool takeLine(const CsvReader::Record &record);
    bool refuseUnlisted(long line);
    void refuse(long line, const QString &column, const QString &value, const QString &reason);
    void bindColumns(BulkStatement &statement, const QList<int> &columns) const;
    bool exists(BulkStatement &statement, const QList<int> &columns);
    bool replaceRow(const std::vector<CellValue> &row, long line);
    std::vector<CellValue> lineRow() const;
    bool batchFailed();
    bool writeFailed(long line);

    Connection &m_connection;
    const ExchangeTable &m_table;
    const DataViewDefinition &m_definition;
    Mode m_mode;
    bool m_replace;
    TextEncoding m_encoding;
    ImportReport m_report;
    QString m_fileName;

    // Each column's field and validation rule, for the values typed into it.
    std::vector<const DataViewField *> m_columnFields;
    std::vector<const DataViewValidation *> m_columnRules;
    // The definition's column for each field of the file's lines, the form
    // of its code and whether it holds a number.
    QList<int> m_fieldColumns;
    std::vector<CodeForm> m_fieldForms;
    std::vector<bool> m_numberFields;
    // The file's numbers may have a decimal comma.
    bool m_decimalComma = false;
    // What a producer's state, county, mailing state and agency must be.
    ReferenceLists m_lists;
    bool m_hasCropColumn = false;
    bool m_headerTaken = false;
    // The bad lines so far and the problems of the line being checked.
    long m_lineProblems = 0;
    // A checking pass's keys of the lines so far.
    std::unique_ptr<LineKeys> m_lineKeys;
    QHash<QString, bool> m_producersFound;
    // The line's values in column order, its decimals as their plain text
    // (a null array for no value).
    std::vector<CellValue> m_values;
    std::vector<QByteArray> m_decimalTexts;
    // The line's key values and its producer's key, kept to reuse their room.
    QStringList m_keyParts;
    QString m_producerKey;
    QList<int> m_allColumns;
    QList<int> m_keyColumns;
    QList<int> m_producerColumns;
    // Where the producer's columns stand in the key.
    QList<int> m_producerInKey;
    int m_cropColumn = -1;

    // Rows are written as their lines pass, until a line is bad; the savepoint
    // then undoes them.
    std::unique_ptr<BulkStatement> m_keyTaken;
    std::unique_ptr<BulkStatement> m_producerFound;
    std::unique_ptr<BulkWriter> m_insert;
    // PostgreSQL: the rows go in batches instead.
    std::unique_ptr<BatchedInsert> m_batch;
    std::unique_ptr<BulkStatement> m_update;
};

void ImportPass::refuse(long line, const QString &column, const QString &value, const QString &reason)
{
    if (m_lineProblems++ == 0)
        ++m_report.badLines;
    if (m_report.badLines <= CsvImport::reportedBadLines)
        m_report.problems.append({line, column, Characters::shownValue(value), reason});
}

QList<int> ImportPass::indexes(const QStringList &columns) const
{
    QList<int> result;
    for (const QString &column : columns)
        result << m_definition.columnIndex(column);
    return result;
}

bool ImportPass::prepareStatements()
{
    const QStringList columns = m_table.columnNames();
    m_allColumns = indexes(columns);
    m_keyColumns = indexes(m_table.keyColumns());
    m_producerColumns = indexes(m_table.producerColumns());
    for (int column : std::as_const(m_producerColumns))
        m_producerInKey << int(m_keyColumns.indexOf(column));
    m_cropColumn = m_definition.columnIndex(cropColumn);
    m_values.resize(size_t(columns.size()));
    m_decimalTexts.resize(size_t(columns.size()));
    if (m_table.kind() == ExchangeTable::Kind::Producers && !m_lists.load(m_connection))
        return false;

    if (m_table.kind() == ExchangeTable::Kind::History) {
        m_producerFound = std::make_unique<BulkStatement>(
            m_connection, QStringLiteral("SELECT 1 FROM producer_info WHERE ssn_taxid = ? AND state_code = ? "
                                         "AND county_code = ?"));
        if (!m_producerFound->isPrepared())
            return false;
    }
    if (m_mode == Mode::Check) {
        m_lineKeys = std::make_unique<LineKeys>();
        m_keyTaken = std::make_unique<BulkStatement>(
            m_connection,
            QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(m_table.table(), equalsTerms(m_table.keyColumns())));
        return m_keyTaken->isPrepared();
    }
    QStringList assignments;
    for (const QString &column : columns)
        assignments << column + QStringLiteral(" = ?");
    m_update = std::make_unique<BulkStatement>(m_connection, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                                 .arg(m_table.table(),
                                                                      assignments.join(QStringLiteral(", ")),
                                                                      equalsTerms(m_table.keyColumns())));
    // The insert itself tells whether the key is free.
    if (m_connection.engine() != Connection::Engine::SQLite) {
        m_batch =
            std::make_unique<BatchedInsert>(m_connection, m_table.table(), columns, BulkWriter::TakenKey::Skipped);
        return m_batch->isPrepared() && m_update->isPrepared();
    }
    m_insert = std::make_unique<BulkWriter>(m_connection, m_table.table(), columns, BulkWriter::TakenKey::Skipped);
    return m_insert->isPrepared() && m_update->isPrepared();
}

bool ImportPass::takeHeader(const CsvReader::Record &record, char separator)
{
    m_headerTaken = true;
    const QString where = QStringLiteral("%1 line %2").arg(m_fileName).arg(record.line);
    if (!record.undecodable.isEmpty()) {
        m_report.fileError = QStringLiteral("%1: the header \"%2\" is no %3 text; save the file as CSV in UTF-8, or "
                                            "name its encoding with --encoding")
                                 .arg(where, Characters::shownValue(record.fields.join(QLatin1Char(separator))),
                                      textEncodingName(m_encoding));
        return false;
    }
    QList<int> seen;
    for (const QString &field : record.fields) {
        const QString name = field.trimmed().toLower();
        const int column = m_definition.columnIndex(name);
        if (column < 0) {
            QString hint;
            if (m_table.kind() == ExchangeTable::Kind::History && name == QLatin1String("state_code"))
                hint = QStringLiteral(" (the state column of farm_info is named stat_code)");
            // The byte-order mark of UTF-8 read as Windows-1252 text.
            else if (name.startsWith(QString::fromUtf8("ï»¿")))
                hint = QStringLiteral(" (a spreadsheet read this UTF-8 file as Windows-1252 text and saved it so: "
                                      "every accented letter in it is garbled; open the exported file as UTF-8 text)");
            m_report.fileError = QStringLiteral("%1: \"%2\" is no column of %3%4; its columns are %5")
                                     .arg(where, field, m_table.table(), hint,
                                          m_table.columnNames().join(QStringLiteral(", ")));
            return false;
        }
        if (seen.contains(column)) {
            m_report.fileError = QStringLiteral("%1: the header names the column %2 twice").arg(where, name);
            return false;
        }
        seen << column;
    }
    QStringList missingKeys;
    for (const QString &key : m_table.keyColumns()) {
        if (!seen.contains(m_definition.columnIndex(key)))
            missingKeys << key;
    }
    if (!missingKeys.isEmpty()) {
        m_report.fileError = QStringLiteral("%1: the header lacks the key column %2 of %3; the first line must name "
                                            "the columns")
                                 .arg(where, missingKeys.join(QStringLiteral(", ")), m_table.table());
        return false;
    }
    m_fieldColumns = seen;
    for (int column : std::as_const(seen)) {
        m_fieldForms.emplace_back(m_table.kind(), m_definition.columns.at(column).name);
        m_numberFields.push_back(m_definition.columns.at(column).type != DataViewColumn::Type::Text);
    }
    m_decimalComma = separator == ';';
    m_hasCropColumn = m_definition.columnIndex(cropColumn) >= 0 && seen.contains(m_definition.columnIndex(cropColumn));
    return true;
}

void ImportPass::bindColumns(BulkStatement &statement, const QList<int> &columns) const
{
    for (int i = 0; i < columns.size(); ++i) {
        const int index = columns.at(i);
        if (m_definition.columns.at(index).type != DataViewColumn::Type::Decimal)
            statement.bind(i, m_values[size_t(index)]);
        else if (m_decimalTexts[size_t(index)].isNull())
            statement.bind(i, CellValue());
        else
            statement.bindDecimalText(i, m_decimalTexts[size_t(index)]);
    }
}

bool ImportPass::exists(BulkStatement &statement, const QList<int> &columns)
{
    bindColumns(statement, columns);
    return statement.exec() && statement.next();
}

// The line's values in the order of all columns, decimals as their text.
std::vector<CellValue> ImportPass::lineRow() const
{
    std::vector<CellValue> row;
    row.reserve(size_t(m_allColumns.size()));
    for (const int index : m_allColumns) {
        if (m_definition.columns.at(index).type != DataViewColumn::Type::Decimal)
            row.push_back(m_values[size_t(index)]);
        else if (m_decimalTexts[size_t(index)].isNull())
            row.emplace_back();
        else
            row.emplace_back(QString::fromLatin1(m_decimalTexts[size_t(index)]));
    }
    return row;
}

// A row of all columns, in lineRow()'s order, over the stored row of its key.
bool ImportPass::replaceRow(const std::vector<CellValue> &row, long line)
{
    for (int i = 0; i < m_allColumns.size(); ++i)
        m_update->bind(i, row[size_t(i)]);
    for (int i = 0; i < m_keyColumns.size(); ++i)
        m_update->bind(int(m_allColumns.size()) + i, row[size_t(m_allColumns.indexOf(m_keyColumns.at(i)))]);
    return m_update->exec() || writeFailed(line);
}

// The batch could not write one of its rows: one whose key the table holds
// is refused, or replaces the stored row, and the rows after it go on;
// anything else the database refused ends the pass. False on a database
// failure.
bool ImportPass::batchFailed()
{
    do {
        const long line = long(m_batch->failedTag());
        if (!m_batch->keyTaken())
            return writeFailed(line);
        --m_report.inserted;
        if (!m_replace) {
            QStringList keyParts;
            for (int key : std::as_const(m_keyColumns))
                keyParts << m_batch->failedRow()[size_t(m_allColumns.indexOf(key))].toText();
            m_lineProblems = 0;
            refuse(line, m_table.keyColumns().join(QStringLiteral(", ")), keyParts.join(QStringLiteral(", ")),
                   QStringLiteral("%1 holds a row with this key already; --replace replaces it").arg(m_table.table()));
            return true;
        }
        ++m_report.replaced;
        if (!replaceRow(m_batch->failedRow(), line))
            return false;
    } while (!m_batch->flush());
    return true;
}

bool ImportPass::writeFailed(long line)
{
    m_report.databaseError = QStringLiteral("cannot write line %1 of %2 to %3: %4")
                                 .arg(line)
                                 .arg(m_fileName, m_table.table(), databaseText(m_connection));
    return false;
}

bool ImportPass::takeLine(const CsvReader::Record &record)
{
    const long line = record.line;
    m_lineProblems = 0;
    if (record.fields.size() != m_fieldColumns.size()) {
        refuse(line, {}, {},
               QStringLiteral("the line has %1 fields; the header names %2 columns")
                   .arg(record.fields.size())
                   .arg(m_fieldColumns.size()));
        return true;
    }
    // Each good line sets every column of the file, so nothing of the line
    // before it is written.
    for (int field = 0; field < m_fieldColumns.size(); ++field) {
        const QString &column = m_definition.columns.at(m_fieldColumns.at(field)).name;
        if (record.undecodable.contains(field)) {
            refuse(line, column, record.fields.at(field),
                   m_encoding == TextEncoding::Utf8
                       ? QStringLiteral("the value is no UTF-8 text (the bytes shown as \\xNN are not); save the "
                                        "file as CSV in UTF-8, or name its encoding with --encoding")
                       : QStringLiteral("the value holds bytes (shown as \\xNN) that are no %1 text")
                             .arg(textEncodingName(m_encoding)));
            continue;
        }
        QString typed = m_fieldForms[size_t(field)].padded(record.fields.at(field));
        if (m_numberFields[size_t(field)] && !isBlank(typed)) {
            SpreadsheetNumber::Reading number = SpreadsheetNumber::read(typed, m_decimalComma);
            if (!number.refusal.isEmpty()) {
                refuse(line, column, record.fields.at(field), number.refusal);
                continue;
            }
            typed = std::move(number.text);
        }
        const int index = m_fieldColumns.at(field);
        const bool defaultCrop = index == m_cropColumn && isBlank(typed);
        CellValue stored;
        if (const std::optional<QString> refusal =
                ValueConversion::entered(m_definition, index, m_columnFields[size_t(index)],
                                         m_columnRules[size_t(index)], defaultCrop ? cornCrop : typed, &stored)) {
            refuse(line, column, record.fields.at(field), *refusal);
            continue;
        }
        // The decimals are bound from their text; most figures are typed as
        // they are stored: those are bound as typed.
        const DataViewColumn &definition = m_definition.columns.at(index);
        if (definition.type == DataViewColumn::Type::Decimal) {
            QByteArray &text = m_decimalTexts[size_t(index)];
            if (isBlank(typed))
                text = QByteArray();
            else if (isPlainDecimal(typed, definition.places))
                setAscii(text, typed);
            else {
                text.truncate(0);
                stored.toDecimal().appendTo(text);
            }
        } else {
            m_values[size_t(index)] = std::move(stored);
        }
    }
    if (!m_hasCropColumn && m_cropColumn >= 0)
        m_values[size_t(m_cropColumn)] = cornCrop;
    if (m_lineProblems > 0)
        return true;

    QStringList &keyParts = m_keyParts;
    keyParts.clear();
    for (int index : std::as_const(m_keyColumns)) {
        const CellValue &value = m_values[size_t(index)];
        const QString &key = m_definition.columns.at(index).name;
        if (value.isNull())
            refuse(line, key, {}, QStringLiteral("%1 is part of the key and must have a value").arg(key));
        keyParts << value.toText();
    }
    if (m_lineProblems > 0 || refuseUnlisted(line))
        return true;
    const auto refuseKey = [&](const QString &reason) {
        refuse(line, m_table.keyColumns().join(QStringLiteral(", ")), keyParts.join(QStringLiteral(", ")), reason);
        return true;
    };
    // A writing pass needs no note: its rows are in the table, and a
    // repeated key meets the row of its earlier line.
    if (m_lineKeys) {
        const long earlier = m_lineKeys->note(keyParts, line);
        if (earlier < 0) {
            m_report.databaseError = QStringLiteral("cannot check %1: %2").arg(m_fileName, m_lineKeys->error());
            return false;
        }
        if (earlier > 0)
            return refuseKey(QStringLiteral("line %1 has the same key").arg(earlier));
    }

    if (m_producerFound) {
        QString &producerKey = m_producerKey;
        producerKey.resize(0);
        for (int i = 0; i < m_producerInKey.size(); ++i) {
            if (i > 0)
                producerKey += keySeparator;
            producerKey += keyParts.at(m_producerInKey.at(i));
        }
        auto found = m_producersFound.find(producerKey);
        if (found == m_producersFound.end()) {
            if (m_producersFound.size() >= producersRemembered)
                m_producersFound.clear();
            const bool present = exists(*m_producerFound, m_producerColumns);
            if (m_producerFound->failed())
                return false;
            found = m_producersFound.insert(producerKey, present);
        }
        if (!found.value()) {
            QStringList producerParts;
            for (int position : std::as_const(m_producerInKey))
                producerParts << keyParts.at(position);
            refuse(line, m_table.producerColumns().join(QStringLiteral(", ")), producerParts.join(QStringLiteral(", ")),
                   QStringLiteral("no producer in producer_info has this ssn_taxid, state code and county code; "
                                  "import the producer first"));
            return true;
        }
    }

    const bool writing = m_mode == Mode::Write;
    bool taken = false;
    if (writing && m_batch) {
        ++m_report.inserted;
        return m_batch->insert(lineRow(), line) || batchFailed();
    }
    if (writing) {
        bindColumns(m_insert->values(), m_allColumns);
        if (m_insert->insert()) {
            ++m_report.inserted;
            return true;
        }
        if (!m_insert->keyTaken())
            return writeFailed(line);
        taken = true;
    } else {
        taken = exists(*m_keyTaken, m_keyColumns);
        if (m_keyTaken->failed())
            return false;
    }
    if (taken && !m_replace)
        return refuseKey(
            QStringLiteral("%1 holds a row with this key already; --replace replaces it").arg(m_table.table()));
    if (taken)
        ++m_report.replaced;
    else
        ++m_report.inserted;
    // A writing pass comes here only for a taken key that it replaces.
    return !writing || replaceRow(lineRow(), line);
}

// A producer's farming county, mailing state and agency must be ones the
// worksheet's lists offer. True when the line was refused.
bool ImportPass::refuseUnlisted(long line)
{
    if (m_table.kind() != ExchangeTable::Kind::Producers)
        return false;
    const auto valueOf = [this](const char *column) {
        return m_values[size_t(m_definition.columnIndex(QLatin1String(column)))];
    };
    const QString state = valueOf("state_code").toText();
    const QString county = valueOf("county_code").toText();
    if (!m_lists.hasCounty(state, county))
        refuse(line, QStringLiteral("state_code, county_code"), state + QStringLiteral(", ") + county,
               QStringLiteral("st_cnty has no county with state code %1 and county code %2: the two must be a "
                              "farming state and county of st_cnty, as the worksheet lists them")
                   .arg(state, county));
    const CellValue mailingState = valueOf("state_abbrev");
    if (!mailingState.isNull() && !m_lists.hasMailingState(mailingState.toText()))
        refuse(line, QStringLiteral("state_abbrev"), mailingState.toText(),
               m_lists.mailingStates().isEmpty()
                   ? QStringLiteral("state_abbrev holds no state: the mailing state cannot be checked")
                   : QStringLiteral("the mailing state must be one of state_abbrev: %1")
                         .arg(m_lists.mailingStates().join(QStringLiteral(", "))));
    const CellValue agency = valueOf("agency_cd");
    if (!agency.isNull() && !m_lists.hasAgency(agency.toText())) {
        const QStringList agencies = m_lists.agencies();
        refuse(line, QStringLiteral("agency_cd"), agency.toText(),
               agencies.isEmpty()       ? QStringLiteral("agency_db holds no agency: enter the agencies first")
               : agencies.size() <= 20 ? QStringLiteral("the agency must be one of agency_db: %1")
                                             .arg(agencies.join(QStringLiteral(", ")))
                                       : QStringLiteral("the agency must be one of the %1 agency codes of agency_db")
                                             .arg(agencies.size()));
    }
    return m_lineProblems > 0;
}

ImportReport ImportPass::run(const QString &path)
{
    m_fileName = QFileInfo(path).fileName();
    bool databaseFailed = !prepareStatements();
    CsvReader reader;
    reader.setEncoding(m_encoding);
    const bool read = !databaseFailed && reader.read(path, [&](const CsvReader::Record &record) {
        if (!m_headerTaken)
            return takeHeader(record, reader.separator());
        if (!takeLine(record)) {
            databaseFailed = true;
            return false;
        }
        // A writing pass ends at the first bad line: a checking pass reports.
        return m_mode == Mode::Check || m_report.badLines == 0;
    });
    // The last rows wait in their batch.
    if (read && !databaseFailed && m_batch && m_report.badLines == 0 && !m_batch->flush() && !batchFailed())
        databaseFailed = true;
    if (databaseFailed) {
        if (m_report.databaseError.isEmpty())
            m_report.databaseError = QStringLiteral("cannot check %1 against %2: %3")
                                         .arg(m_fileName, m_table.table(), databaseText(m_connection));
    } else if (!read) {
        m_report.fileError = reader.error();
    } else if (!m_headerTaken) {
        m_report.fileError = QStringLiteral("%1 is empty: its first line must name the columns").arg(m_fileName);
    }
    return m_report;
}

void ImportPass::freeStatements()
{
    m_keyTaken.reset();
    m_producerFound.reset();
    m_insert.reset();
    m_batch.reset();
    m_update.reset();
}

// Every history row of an import has its producer checked before it is
// written, under the write lock, so SQLite's own check of the same foreign key
// (a search of producer_info for every row: a third of the time at a million
// rows) is switched off for the import's transaction, and back on after it.
// SQLite takes the switch only outside a transaction: inside one it stays on.
class ProducerChecksOurs
{
public:
    ProducerChecksOurs(Connection &connection, const ExchangeTable &table) : m_connection(connection)
    {
        if (table.kind() != ExchangeTable::Kind::History || connection.engine() != Connection::Engine::SQLite
            || connection.isWriting())
            return;
        QSqlQuery query(connection.database());
        m_switched = query.exec(QStringLiteral("PRAGMA foreign_keys")) && query.next() && query.value(0).toInt() == 1
                     && query.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    ~ProducerChecksOurs()
    {
        if (m_switched)
            QSqlQuery(m_connection.database()).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    ProducerChecksOurs(const ProducerChecksOurs &) = delete;
    ProducerChecksOurs &operator=(const ProducerChecksOurs &) = delete;

private:
    Connection &m_connection;
    bool m_switched = false;
};

QString beginFailed(Connection &connection, const ExchangeTable &table)
{
    return QStringLiteral("cannot begin the import into %1: %2").arg(table.table(), databaseText(connection));
}

} // namespace

CsvImport::CsvImport(Connection &connection, const ExchangeTable &table) : m_connection(connection), m_table(table)
{
}

ImportReport CsvImport::run(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        ImportReport report;
        report.fileError = QStringLiteral("there is no file %1").arg(path);
        return report;
    }
    if (m_dryRun)
        return check(path);
    // The write lock is held from the first check to the commit, so nothing
    // changes between the two.
    const ProducerChecksOurs producerChecks(m_connection, m_table);
    Savepoint savepoint(m_connection, Savepoint::Access::Write);
    if (!savepoint.isOpen()) {
        ImportReport report;
        report.databaseError = beginFailed(m_connection, m_table);
        return report;
    }
    if (m_replace) {
        // A writing pass cannot tell a row of an earlier line from a stored
        // row it replaces: the file is checked whole first.
        const ImportReport checked = check(path);
        if (!checked.succeeded())
            return checked;
    }
    ImportPass writing(m_connection, m_table, ImportPass::Mode::Write, m_replace, m_encoding);
    ImportReport report = writing.run(path);
    if (!report.succeeded()) {
        savepoint.rollback();
        writing.freeStatements();
        // The lines after the first bad one are checked, and the bad lines
        // of the whole file reported, by a second reading.
        return report.badLines > 0 ? check(path) : report;
    }
    writing.freeStatements();
    report.written = savepoint.commit();
    if (!report.written)
        report.databaseError = QStringLiteral("cannot commit the import into %1: %2")
                                   .arg(m_table.table(), databaseText(m_connection));
    return report;
}

ImportReport CsvImport::check(const QString &path)
{
    // Nothing the check notes outlasts it.
    Savepoint savepoint(m_connection, Savepoint::Access::Read);
    if (!savepoint.isOpen()) {
        ImportReport report;
        report.databaseError = beginFailed(m_connection, m_table);
        return report;
    }
    ImportPass checking(m_connection, m_table, ImportPass::Mode::Check, m_replace, m_encoding);
    const ImportReport report = checking.run(path);
    savepoint.rollback();
    checking.freeStatements();
    return report;
}
