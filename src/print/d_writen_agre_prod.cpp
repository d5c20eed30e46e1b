/*
 * Prints written agreements, one page for each retrieved row. The caller gives a connection,
 * retrieves by producer key, sets the fields that no column supplies, and then prints. For each
 * row, print() builds a fresh QTextDocument; a small writer class fills it paragraph by paragraph
 * and asks fieldText() for each value by name. Set fields, computed fields and stored columns thus
 * reach the text by the same path. The finished document is shrunk if it is too tall and painted
 * below the page header. When a retrieval finds no row, missingParticulars() queries the tables
 * one at a time to find the first broken link.
 */
#include "print/d_writen_agre_prod.h"

#include "core/Clock.h"
#include "data/Connection.h"
#include "data/ProducerKey.h"
#include "print/PrintDefinitions.h"
#include "print/PrintableText.h"
#include "data/Savepoint.h"
#include "print/TextPattern.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSqlQuery>
#include <QTextFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <functional>
#include <optional>

namespace {

const QString serifFamily = QStringLiteral("Liberation Serif");
const QString pageHeader = QStringLiteral("WRITTEN AGREEMENT");
const QString phonePattern = QStringLiteral("(@@@)@@@-@@@@");

// The state whose reference county is Buffalo; every other state's is Barnes.
const QString buffaloState = QStringLiteral("46");

// Tab stops and tab positions are given in pixels of a 96 dpi screen; the
// text layout scales them to the device.
constexpr double screenDpi = 96;
// Half an inch, 48 units. It is both the default tab distance of the document and the grid on
// which the yield and rate columns are placed.
constexpr double tabStop = screenDpi / 2;

// Signature lines.
const QString dateLine(25, QLatin1Char('_'));
const QString signatureLine(45, QLatin1Char('_'));
const QString byLine(40, QLatin1Char('_'));
// Shared by the signature line and the caption below it, so that moving one moves both.
constexpr double companySignatureAt = 2.5 * screenDpi;

// The members are filled by position, as in {12, true, false}, so their order must stay points,
// bold, underline.
struct Style
{
    double points = 10;
    bool bold = false;
    bool underline = false;
};

constexpr Style plain10{10, false, false};
constexpr Style bold10{10, true, false};
constexpr Style bold12{12, true, false};
constexpr Style bold16{16, true, false};
constexpr Style underlined10{10, false, true};
constexpr Style underlined11{11, false, true};
constexpr Style plain9{9, false, false};

// The size is in points, so a letter keeps its printed size at any device resolution. The style
// hint lets Qt choose another serif face when the family is not installed.
QFont serifFont(const Style &style)
{
    QFont font(serifFamily);
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(style.points);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    return font;
}

QTextCharFormat charFormat(const Style &style)
{
    QTextCharFormat format;
    // FontPropertiesAll also writes the properties left at their defaults into the format, so a
    // piece takes nothing from the text before it: a plain piece after an underlined one is not
    // underlined.
    format.setFont(serifFont(style), QTextCharFormat::FontPropertiesAll);
    return format;
}

// Writes the paragraphs of one copy through a text cursor: every piece is
// inserted as plain text in its own character format, so nothing in a stored
// value is ever read as markup.
class AgreementWriter
{
public:
    using FieldText = std::function<QString(const QString &name)>;

    // The document must be new and empty, because the first paragraph reuses its initial block.
    // The device is held by reference and must outlive the writer. The callback hides the row from
    // the writer, which knows fields only by name.
    AgreementWriter(QTextDocument &document, const QPaintDevice &device, FieldText fieldText)
        : m_cursor(&document), m_device(device), m_fieldText(std::move(fieldText))
    {
        m_cursor.movePosition(QTextCursor::End);
    }

    // `hangingIndent`: where the lines after the first begin, so that a
    // wrapped value continues under its own column.
    void paragraph(const Style &style, Qt::Alignment alignment = Qt::AlignLeft,
                   const QList<QTextOption::Tab> &tabs = {}, double hangingIndent = 0)
    {
        QTextBlockFormat block;
        block.setAlignment(alignment);
        block.setTabPositions(tabs);
        // Unlike tab positions, margins and indents are in device pixels.
        const double indent = hangingIndent * m_device.logicalDpiX() / screenDpi;
        // The positive margin moves the whole block right and the equal negative text indent pulls
        // the first line back. With a hanging indent of 144 on a 1200 dpi device both are 1800
        // pixels, so the label begins at the left edge and later lines begin at 1800.
        block.setLeftMargin(indent);
        block.setTextIndent(-indent);
        // A new QTextDocument already holds one empty block. The first paragraph formats that
        // block; inserting another would leave an empty line at the top of the copy.
        if (m_startsDocument) {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(charFormat(style));
            m_startsDocument = false;
        } else {
            m_cursor.insertBlock(block, charFormat(style));
        }
    }

    // An empty block takes its height from its character format, so each blank is one line of 10
    // point type whatever the size of the text around it.
    void blank() { paragraph(plain10); }

    void text(const QString &text, const Style &style) { m_cursor.insertText(text, charFormat(style)); }
    // Values from the callback pass through printableText() before they are inserted; the fixed
    // wording goes straight to text().
    void field(const QString &name, const Style &style) { text(printableText(m_fieldText(name)), style); }
    void tabs(int count, const Style &style) { text(QString(count, QLatin1Char('\t')), style); }
    // A line separator starts a new line inside the same block, so the tab positions and indent of
    // the paragraph still apply to it.
    void lineBreak(const Style &style) { text(QString(QChar::LineSeparator), style); }

    // A text's width in the units of tab positions.
    double width(const QString &text, const Style &style) const
    {
        // The font is measured in device pixels and converted back: 1500 pixels on a 1200 dpi
        // device give 1500 * 96 / 1200 = 120 units. Without the conversion a position computed
        // from a width would be scaled twice.
        return QFontMetricsF(serifFont(style), &m_device).horizontalAdvance(text)
               * screenDpi / m_device.logicalDpiX();
    }

private:
    QTextCursor m_cursor;
    const QPaintDevice &m_device;
    FieldText m_fieldText;
    bool m_startsDocument = true;
};

QTextOption::Tab leftTab(double position)
{
    return QTextOption::Tab(position, QTextOption::LeftTab);
}

QTextOption::Tab centreTab(double position)
{
    return QTextOption::Tab(position, QTextOption::CenterTab);
}

// A date line and a signature line ("By:" and a line of underscores after
// two tabs), and below them their captions, each centred under its line.
void writeSignature(AgreementWriter &w, const QString &caption)
{
    const double byAt = 2.5 * screenDpi;
    // The date line ends before the stop at 192, so the first tab goes there and the second to
    // 240, where "By:" begins. A date line wider than 192 would push "By:" beyond its place and
    // away from its caption.
    w.paragraph(plain10, Qt::AlignLeft, {leftTab(2 * screenDpi), leftTab(byAt)});
    w.text(dateLine, plain10);
    w.tabs(2, plain10);
    w.text(QStringLiteral("By:") + byLine, plain10);
    // The caption is centred under the underscores alone, not under "By:". If "By:" measures 20
    // and the underscores 260, the centre lies at 240 + 20 + 130 = 390.
    const double byLineCentre = byAt + w.width(QStringLiteral("By:"), plain10) + w.width(byLine, plain10) / 2;
    w.paragraph(plain10, Qt::AlignLeft, {centreTab(w.width(dateLine, plain10) / 2), centreTab(byLineCentre)});
    w.tabs(1, plain10);
    w.text(QStringLiteral("(DATE)"), plain10);
    w.tabs(1, plain10);
    w.text(caption, plain10);
}

// The particulars stand in two columns of values: after their labels, and
// after the labels of the right-hand half. A value too long for its line
// wraps under the start of its own column.
constexpr double particularsColumn = 1.5 * screenDpi;
constexpr double rightHalfColumn = 5 * screenDpi;
constexpr double referenceCountyAt = 4 * screenDpi;

// The classification line's yield and rate start under their headings.
constexpr double yieldColumn = 7 * tabStop;

// Starts a line of the particulars and leaves the cursor at the value column, 144. A label must be
// narrower than that, or its tab would run on to the right-hand half at 480. The caller appends
// the value and, where there is a second one, another tab.
void particularsLine(AgreementWriter &w, const QString &label, bool wrapsUnderValue = true)
{
    w.paragraph(bold12, Qt::AlignLeft, {leftTab(particularsColumn), leftTab(rightHalfColumn)},
                wrapsUnderValue ? particularsColumn : 0);
    w.text(label, bold12);
    w.tabs(1, bold12);
}

// Each paragraph() call opens a block, and the text, field and tab calls after it append to that
// block until the next one, so the order of the calls is the order on the page.
void writeDocument(AgreementWriter &w)
{
    // A rule must fit the printable width of 7.5 inches, which is 540 points, or its last
    // underscores wrap on to a second line. Where an underscore is half an em wide, 67 of them at
    // 16 points take 536.
    const QString rule67(67, QLatin1Char('_'));
    const QString rule66(66, QLatin1Char('_'));

    w.paragraph(bold16);
    w.text(rule67, bold16);
    w.blank();

    particularsLine(w, QStringLiteral("STATE CODE:"));
    w.field(QStringLiteral("st_cnty_state_name"), bold12);
    w.text(QStringLiteral(" ["), bold12);
    w.field(QStringLiteral("state_code"), bold12);
    w.text(QStringLiteral("]"), bold12);
    w.tabs(1, bold12);
    w.text(QStringLiteral("COUNTY: "), bold12);
    w.field(QStringLiteral("county_name"), bold12);
    w.text(QStringLiteral(" ["), bold12);
    w.field(QStringLiteral("st_cnty_county_code"), bold12);
    w.text(QStringLiteral("]"), bold12);

    particularsLine(w, QStringLiteral("INSURED:"));
    // The separators are fixed text, so a comma is printed even beside an empty value. The same
    // holds for the address, company and agency lines.
    w.field(QStringLiteral("first_name"), bold12);
    w.text(QStringLiteral(", "), bold12);
    w.field(QStringLiteral("last_name"), bold12);
    w.text(QStringLiteral(", "), bold12);
    w.field(QStringLiteral("company_name"), bold12);

    particularsLine(w, QStringLiteral("CROP:"));
    // The crop is fixed wording and does not come from the row.
    w.text(QStringLiteral("NON-IRR. CORN GRAIN [0041]"), bold12);
    w.tabs(1, bold12);
    w.text(QStringLiteral("POLICY: "), bold12);
    w.field(QStringLiteral("contract_number"), bold12);

    particularsLine(w, QStringLiteral("ADDRESS:"));
    w.field(QStringLiteral("address"), bold12);
    w.text(QStringLiteral(", "), bold12);
    w.field(QStringLiteral("city"), bold12);
    w.text(QStringLiteral(", "), bold12);
    w.field(QStringLiteral("state_abbrev"), bold12);
    w.text(QStringLiteral(", "), bold12);
    w.field(QStringLiteral("zip_code"), bold12);

    // Its values are short, and the rule below them runs from the margin.
    particularsLine(w, QStringLiteral("SSN/TAX ID NO:"), false);
    w.field(QStringLiteral("ssn_taxid"), bold12);
    w.tabs(1, bold12);
    w.text(QStringLiteral("CROP YEAR: "), bold12);
    w.field(QStringLiteral("crop_year_comp"), bold12);
    // The rule closes the particulars on a line of its own.
    w.lineBreak(bold16);
    w.text(rule66, bold16);

    w.paragraph(bold10, Qt::AlignLeft, {leftTab(referenceCountyAt)});
    w.text(QStringLiteral("Reference State: "), bold10);
    // The reference state is the row's own state; only the reference county is chosen by rule, in
    // fieldText().
    w.field(QStringLiteral("st_cnty_state_name"), bold10);
    w.tabs(1, bold10);
    w.text(QStringLiteral("Reference County: "), bold10);
    // Despite its name this field gives the reference county with its code, such as "Buffalo
    // [017]".
    w.field(QStringLiteral("ref_state"), bold10);
    w.blank();

    w.paragraph(plain10);
    w.text(QStringLiteral("Under the above insurance policy and respective insured crop(s), the undersigned parties "
                          "expressly agree that the following is an endorsement to Form "),
           plain10);
    w.text(QStringLiteral("KVP-35 County Coverage and Rate Table"), underlined10);
    w.text(QStringLiteral("  in effect for  "), plain10);
    // This is the reference county, without its code. The producer's own county appears in the
    // next paragraph as county_name.
    w.field(QStringLiteral("county_t"), plain10);
    w.text(QStringLiteral(" County, "), plain10);
    w.field(QStringLiteral("st_cnty_state_name"), plain10);
    w.text(QStringLiteral(".  The policy covering the stated crop(s) is revised as follows:"), plain10);
    w.blank();

    w.paragraph(plain10);
    w.text(QStringLiteral("Land owned and/or operated by  "), plain10);
    w.field(QStringLiteral("first_name"), plain10);
    w.text(QStringLiteral(", "), plain10);
    w.field(QStringLiteral("last_name"), plain10);
    w.text(QStringLiteral(", "), plain10);
    w.field(QStringLiteral("company_name"), plain10);
    w.text(QStringLiteral(" shall be insurable in "), plain10);
    w.field(QStringLiteral("county_name"), plain10);
    w.text(QStringLiteral(" County.  The following classification(s) will be applied to the designated crop, type "
                          "and/or practice: "),
           plain10);
    w.blank();
    w.blank();

    // The rate heading stands at the first tab stop after the yield heading
    // and a space; both lines share the two positions.
    const QString yieldHeading = QStringLiteral("Transitional Yield");
    // Rounds the end of the yield heading up to the tab grid. If the heading and its space measure
    // 100, (336 + 100) / 48 is about 9.08, which rounds up to 10 and puts the rate column at 480.
    // Measuring with the device's font keeps the columns apart when a substitute font is wider.
    const double rateColumn =
        std::ceil((yieldColumn + w.width(yieldHeading + QLatin1Char(' '), underlined10)) / tabStop) * tabStop;
    const QList<QTextOption::Tab> classificationTabs{leftTab(yieldColumn), leftTab(rateColumn)};
    w.paragraph(underlined10, Qt::AlignLeft, classificationTabs);
    w.tabs(1, underlined10);
    w.text(yieldHeading, underlined10);
    // The gap is written in the plain style so that the underline breaks between the two headings.
    w.text(QStringLiteral(" \t"), plain10);
    w.text(QStringLiteral("Rate Classification (75% Coverage Level) "), underlined10);

    w.paragraph(plain10, Qt::AlignLeft, classificationTabs);
    w.text(QStringLiteral("Non-Irrigated (003) Corn Grain (016)"), plain10);
    w.tabs(1, plain10);
    // The yield and rate come from setField() and are empty until it has been called.
    w.field(QStringLiteral("t_yield_t"), plain10);
    w.tabs(1, plain10);
    w.field(QStringLiteral("rate_t"), plain10);
    w.blank();
    w.blank();

    w.paragraph(plain10);
    w.text(QStringLiteral("The program dates, price elections and KVP-35 General statements from the reference county "
                          "shall apply.  If grain production records, used as basis for authorizing this agreement, "
                          "were obtained by factoring silage production, this agreement is null and void.  The rate "
                          "displayed on this agreement is determined at the 75% Coverage level and may be adjusted "
                          "for other coverage levels by applying the appropriate Supplemental Rate Differential as "
                          "displayed on the KVP-35 Coverage and Rate Table."),
           plain10);
    w.blank();

    w.paragraph(plain10);
    w.text(QStringLiteral("This agreement does not apply to any acreage under the Catastrophic Risk Protection "
                          "Endorsement."),
           plain10);
    w.blank();

    w.paragraph(plain10);
    w.text(QStringLiteral("This offer expires at 12:01 a.m.  "), plain10);
    // The three parts of the expiry date are separate set fields; the slashes between them are
    // fixed text.
    w.field(QStringLiteral("month_t"), plain10);
    w.text(QStringLiteral("/"), plain10);
    w.field(QStringLiteral("dat_t"), plain10);
    w.text(QStringLiteral("/"), plain10);
    w.field(QStringLiteral("year_t"), plain10);
    w.blank();
    w.blank();

    w.paragraph(plain10, Qt::AlignLeft, {leftTab(companySignatureAt)});
    w.text(dateLine, plain10);
    w.tabs(1, plain10);
    w.text(signatureLine, plain10);
    // The captions stand in a paragraph of their own with centre tabs at the midpoints of the two
    // lines above, so they stay centred when the font changes the length of the underscores.
    w.paragraph(plain10, Qt::AlignLeft,
                {centreTab(w.width(dateLine, plain10) / 2),
                 centreTab(companySignatureAt + w.width(signatureLine, plain10) / 2)});
    w.tabs(1, plain10);
    w.text(QStringLiteral("(DATE)"), plain10);
    w.tabs(1, plain10);
    w.text(QStringLiteral("(Signature of Company Representative)"), plain10);
    w.blank();

    w.paragraph(underlined11, Qt::AlignHCenter);
    w.field(QStringLiteral("company_db_company_nm"), underlined11);
    w.text(QStringLiteral(", "), underlined11);
    w.field(QStringLiteral("company_db_address"), underlined11);
    w.text(QStringLiteral(","), underlined11);
    w.field(QStringLiteral("company_db_city_nm"), underlined11);
    w.text(QStringLiteral(", "), underlined11);
    w.field(QStringLiteral("company_db_state_abbrev"), underlined11);
    w.text(QStringLiteral(", "), underlined11);
    w.field(QStringLiteral("company_db_zip_cd"), underlined11);
    w.text(QStringLiteral(", "), underlined11);
    w.field(QStringLiteral("company_db_company_cd"), underlined11);

    w.paragraph(plain10, Qt::AlignHCenter);
    w.text(QStringLiteral("(COMPANY NAME /  ADDRESS / CITY / STATE / ZIP / COMPANY CODE)"), plain10);
    w.blank();

    w.paragraph(plain10);
    w.text(QStringLiteral("ACCEPTANCE: I certify that I have carefully reviewed this endorsement and agree to its "
                          "terms and conditions. I further agree and understand that nothing contained herein will "
                          "otherwise change any of the other terms or conditions of the policy."),
           plain10);
    w.blank();
    w.blank();

    writeSignature(w, QStringLiteral("(INSURED)"));
    w.blank();
    w.blank();

    writeSignature(w, QStringLiteral("(AGENT)"));
    w.blank();

    w.paragraph(underlined10, Qt::AlignHCenter);
    w.field(QStringLiteral("agency_db_agency_nm"), underlined10);
    w.text(QStringLiteral(", "), underlined10);
    w.field(QStringLiteral("agency_db_agency_address"), underlined10);
    w.text(QStringLiteral(", "), underlined10);
    w.field(QStringLiteral("agency_db_agency_city"), underlined10);
    w.text(QStringLiteral(", "), underlined10);
    w.field(QStringLiteral("agency_db_agency_state"), underlined10);
    w.text(QStringLiteral(", "), underlined10);
    w.field(QStringLiteral("agency_db_agency_zip"), underlined10);
    w.text(QStringLiteral(", "), underlined10);
    w.field(QStringLiteral("agency_db_agency_ph"), underlined10);
    w.text(QStringLiteral(", "), underlined10);
    w.field(QStringLiteral("agency_cd"), underlined10);

    w.paragraph(plain10, Qt::AlignHCenter);
    w.text(QStringLiteral("AGENCY NAME / ADDRESS / CITY / STATE / ZIP / TELEPHONE / AGENCY CODE"), plain10);
    w.blank();

    w.paragraph(plain9);
    w.text(QStringLiteral("DISTRIBUTION:  Photocopy to Agent, Insured, and QTA File"), plain9);
}

// The first column of the first row a statement finds, as text (a null value
// as an empty one); nullopt when it finds none. Runs inside a savepoint so a
// failure leaves the open transaction usable.
std::optional<QString> firstValue(Connection &sqlca, const QString &sql, const QVariantList &values)
{
    Savepoint savepoint(sqlca, Savepoint::Access::Read);
    if (!savepoint.isOpen())
        return std::nullopt;
    QSqlQuery query(sqlca.database());
    std::optional<QString> found;
    if (query.prepare(sql)) {
        // Binding is by position, so the values must come in the order of the question marks in
        // the statement.
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (query.exec() && query.next())
            found = query.value(0).toString();
    }
    // The query is finished before the savepoint is released, so no result set is still open on
    // the connection at that point.
    query.finish();
    savepoint.release();
    return found;
}

// A copy is one page whatever its values: one too long for the page is laid
// out narrower and drawn smaller, keeping its layout.
double fittingScale(QTextDocument &document, const QSizeF &page)
{
    constexpr double smallest = 0.5;
    constexpr double step = 0.98;
    double scale = 1;
    document.setTextWidth(page.width());
    // Compares the height as drawn. With a page 9000 high and a layout that stays at 9300, the
    // steps give 9114 at 0.98 and about 8932 at 0.9604, where the loop stops. The wider layout
    // usually wraps less and gets there sooner. The limit is tested before each step, so the scale
    // can end just under it, at about 0.493 after 35 steps.
    while (document.size().height() * scale > page.height() && scale > smallest) {
        scale *= step;
        document.setTextWidth(page.width() / scale);
    }
    return scale;
}

} // namespace

// The five names are entered with empty text because the keys of this map decide what setField()
// accepts and what fieldText() answers without reading the row.
d_writen_agre_prod::d_writen_agre_prod()
    : m_rows(PrintDefinitions::d_writen_agre_prod()),
      m_setFields{{QStringLiteral("t_yield_t"), {}},
                  {QStringLiteral("rate_t"), {}},
                  {QStringLiteral("month_t"), {}},
                  {QStringLiteral("dat_t"), {}},
                  {QStringLiteral("year_t"), {}}}
{
}

d_writen_agre_prod::~d_writen_agre_prod() = default;

// Needed before retrieve(). missingParticulars() runs its own queries on the connection that the
// buffer returns.
void d_writen_agre_prod::settransobject(Connection &connection)
{
    m_rows.settransobject(connection);
}

long d_writen_agre_prod::retrieve(const QString &prod_ssn, const QString &prod_state, const QString &prod_county)
{
    // The key is kept before the retrieval runs, so missingParticulars() can still look it up when
    // no row comes back. The set fields are left as they were.
    m_arguments = {prod_ssn, prod_state, prod_county};
    return m_rows.retrieve(m_arguments);
}

// Follows the links in order, from producer to county, agency and company, and reports only the
// first one missing. The order matters: the agency code comes from the producer and the company
// code from the agency.
QString d_writen_agre_prod::missingParticulars()
{
    Connection *sqlca = m_rows.transobject();
    // There is nothing to explain without a connection, before the first retrieval, or when rows
    // were found.
    if (!sqlca || m_arguments.size() != 3 || m_rows.rowcount() > 0)
        return {};
    const QString ssn = m_arguments.at(0);
    const QString state = m_arguments.at(1);
    const QString county = m_arguments.at(2);
    const QString keyText = describeProducerKey({ssn, state, county}, KeyWording::Columns);
    const QString producer = QStringLiteral("the producer with ") + keyText;

    const auto agency = firstValue(*sqlca,
                                   QStringLiteral("SELECT agency_cd FROM producer_info WHERE ssn_taxid = ? "
                                                  "AND state_code = ? AND county_code = ?"),
                                   {ssn, state, county});
    if (!agency)
        return QStringLiteral("No producer has %1.").arg(keyText);
    // Only the presence of a row counts here; the selected 1 is never read.
    if (!firstValue(*sqlca, QStringLiteral("SELECT 1 FROM st_cnty WHERE state_code = ? AND county_code = ?"),
                    {state, county}))
        return QStringLiteral("The county of %1 is not in the county table (st_cnty).").arg(producer);
    if (agency->isEmpty())
        return QStringLiteral("No agency is set for %1.").arg(producer);
    const auto company =
        firstValue(*sqlca, QStringLiteral("SELECT company_cd FROM agency_db WHERE agency_cd = ?"), {*agency});
    // Passing both values to one arg() call replaces the markers in a single pass, so a "%2"
    // inside a stored code is not taken for a marker.
    if (!company)
        return QStringLiteral("The agency \"%1\" of %2 is not in the agency table (agency_db).").arg(*agency, producer);
    if (!firstValue(*sqlca, QStringLiteral("SELECT 1 FROM company_db WHERE company_cd = ?"), {*company}))
        return QStringLiteral("The company \"%1\" of the agency \"%2\" is not in the company table (company_db).")
            .arg(*company, *agency);
    // Every link was found, so the empty result has no cause that can be named here.
    return {};
}

bool d_writen_agre_prod::setField(const QString &name, const QString &text)
{
    // Looks the name up rather than indexing the map, which would add an unknown name as a new key
    // and hide the column of that name from fieldText().
    const auto found = m_setFields.find(name);
    if (found == m_setFields.end())
        return false;
    found->second = text;
    return true;
}

// Rows count from 1. Set fields are looked up first and win over a column of the same name, even
// while they are empty; computed fields come next, and any other name is read from the row.
QString d_writen_agre_prod::fieldText(long row, const QString &name) const
{
    const auto set = m_setFields.find(name);
    if (set != m_setFields.end())
        return set->second;
    const bool buffalo = m_rows.getitemstring(row, QStringLiteral("state_code")) == buffaloState;
    if (name == QLatin1String("county_t"))
        return buffalo ? QStringLiteral("Buffalo") : QStringLiteral("Barnes");
    if (name == QLatin1String("ref_state"))
        return buffalo ? QStringLiteral("Buffalo [017]") : QStringLiteral("Barnes [003]");
    // The crop year is the current year at the time of printing, not a stored value.
    if (name == QLatin1String("crop_year_comp"))
        return QString::number(Clock::today().year());
    const QString stored = m_rows.getitemstring(row, name);
    if (name == QLatin1String("agency_db_agency_ph"))
        return TextPattern(phonePattern).apply(stored);
    return stored;
}

QPageLayout d_writen_agre_prod::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0.5, 0.5, 0.5, 0.5),
                       QPageLayout::Inch);
}

// Binds the row into the callback, so the same writing code serves each copy.
void d_writen_agre_prod::writeCopy(QTextDocument &document, long row, const QPaintDevice &device) const
{
    AgreementWriter writer(document, device, [this, row](const QString &name) { return fieldText(row, name); });
    writeDocument(writer);
}

void d_writen_agre_prod::print(QPagedPaintDevice &device) const
{
    const QFont headerFont = serifFont({18, true, false});
    // The header band is 1.6 lines high, which leaves space between the title and the body. The
    // body gets the rest of the page.
    const double headerHeight = QFontMetricsF(headerFont, &device).lineSpacing() * 1.6;
    const QSizeF body(device.width(), device.height() - headerHeight);

    QPainter painter(&device);
    for (long row = 1; row <= m_rows.rowcount(); ++row) {
        // The painter starts on the first page, so a page is added only between copies: three rows
        // need two calls.
        if (row > 1)
            device.newPage();
        painter.setFont(headerFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, body.width(), headerHeight), Qt::AlignHCenter | Qt::AlignTop, pageHeader);

        QTextDocument document;
        // Set before any text is written, so that the document is laid out with the same device
        // metrics the writer uses to place its tabs.
        document.documentLayout()->setPaintDevice(&device);
        // Qt's default margin would narrow the lines and shift the body away from the header's
        // edges.
        document.setDocumentMargin(0);
        QTextOption option = document.defaultTextOption();
        option.setTabStopDistance(tabStop);
        // A long value without spaces may break anywhere, so it cannot run off the right edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document.setDefaultTextOption(option);
        document.setDefaultFont(serifFont(plain10));
        writeCopy(document, row, device);

        const double scale = fittingScale(document, body);
        // The shift and scale must end with this copy; otherwise the next page's header would be
        // moved and shrunk too.
        painter.save();
        painter.translate(0, headerHeight);
        painter.scale(scale, scale);
        // The clip rectangle is in document units, before scaling: at a scale of 0.8 a body 7200
        // wide is laid out 9000 wide and drawn back to 7200.
        document.drawContents(&painter, QRectF(QPointF(0, 0), body / scale));
        painter.restore();
    }
}
