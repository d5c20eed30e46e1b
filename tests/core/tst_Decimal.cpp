/*
 * Checks the decimal type's arithmetic, rounding, conversions, text form, null handling and
 * ordering. The table-driven tests build values from text and compare the printed result, so
 * trailing zeros and the sign of zero count as part of the outcome. In the arithmetic and
 * round-trip tests an empty expected text stands for null, and isNull must agree with it. The
 * tests of direct encoding compare the stored words instead, because numeric equality would hide a
 * difference in places. There the text parser serves as the reference: a value encoded by a
 * shortcut must match what its text parses to.
 */
#include "core/Decimal.h"

#include <QTest>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Qt Test runs the private slots as tests and pairs them by name: a slot ending in _data fills the
// table, and its partner then runs once for each row.
class DecimalTest : public QObject
{
    Q_OBJECT

private slots:
    void arithmetic_data();
    void arithmetic();
    void rounding_data();
    void rounding();
    void wholeNumbers_data();
    void wholeNumbers();
    void fromDouble_data();
    void fromDouble();
    void fromDoubleEncodesAsItsText();
    void wholeAndScaledEncodeAsTheirText();
    void textRoundTrip_data();
    void textRoundTrip();
    void plainTextAsTheParserReadsIt_data();
    void plainTextAsTheParserReadsIt();
    void nullRules();
    void comparisons();
};

void DecimalTest::arithmetic_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<char>("op");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("expected");

    // A product carries the places of both factors together: 0 + 2 here gives 18.30 rather than
    // 18.3, and 3 + 1 in the silage limit gives 0.0600.
    QTest::newRow("silage tons keep the quantum") << "122" << '*' << "0.15" << "18.30";
    QTest::newRow("guarantee") << "122" << '*' << "0.65" << "79.30";
    // The leading zero before the point is not among the 34 digits. An exact quotient, as in the
    // next row, is not padded to that length.
    QTest::newRow("34 digits of a quotient") << "0.1" << '/' << "0.65" << "0.1538461538461538461538461538461538";
    QTest::newRow("exact quotient") << "0.65" << '/' << "0.65" << "1";
    QTest::newRow("t-yield from stored 15") << "15" << '/' << "0.15" << "100";
    QTest::newRow("sum keeps places") << "0.25" << '+' << "0.50" << "0.75";
    // Exact in decimal; the same subtraction in doubles leaves the noise seen in the fromDouble
    // table.
    QTest::newRow("negative difference") << "80" << '-' << "79.9" << "0.1";
    QTest::newRow("rate growth") << "0.06" << '/' << "0.05" << "1.2";
    QTest::newRow("base-year rate") << "5.5" << '/' << "100" << "0.055";
    QTest::newRow("silage limit") << "0.040" << '*' << "1.5" << "0.0600";
    QTest::newRow("zero divisor gives null") << "1" << '/' << "0" << "";
}

void DecimalTest::arithmetic()
{
    QFETCH(QString, left);
    QFETCH(char, op);
    QFETCH(QString, right);
    QFETCH(QString, expected);
    const Decimal a = Decimal::fromString(left);
    const Decimal b = Decimal::fromString(right);
    // Starts as null, so a row with an operator the switch does not know fails unless it expects
    // null.
    Decimal result;
    switch (op) {
    case '+': result = a + b; break;
    case '-': result = a - b; break;
    case '*': result = a * b; break;
    case '/': result = a / b; break;
    }
    QCOMPARE(result.toString(), expected);
    // Ties null to empty text in both directions: a null must print as nothing, and a number must
    // not.
    QCOMPARE(result.isNull(), expected.isEmpty());
}

void DecimalTest::rounding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");

    // Ties tell the rounding rules apart: half to even would give 2 here and 0.12 for 0.125 below.
    QTest::newRow("half up") << "2.5" << 0 << "3";
    QTest::newRow("half away from zero when negative") << "-2.5" << 0 << "-3";
    QTest::newRow("below half") << "122.4" << 0 << "122";
    QTest::newRow("above half") << "122.6" << 0 << "123";
    QTest::newRow("t-yield 66.67 to 67") << "66.66666666666666666666666666666667" << 0 << "67";
    QTest::newRow("two places half") << "0.125" << 2 << "0.13";
    QTest::newRow("negative two places half") << "-0.125" << 2 << "-0.13";
    QTest::newRow("pads to places") << "18.3" << 2 << "18.30";
    // The value rounds to zero, and the minus sign must go with the lost digits.
    QTest::newRow("zero stays unsigned") << "-0.004" << 2 << "0.00";
    // What cannot carry the places is null, never a quietly different number.
    QTest::newRow("more than 34 digits") << "1E+30" << 10 << "";
    QTest::newRow("places beyond the exponent range") << "1" << 7000 << "";
    // By value, 1 rounded to a multiple of 10 to the 7000th would be zero, but null is expected
    // rather than a zero that hides the failure.
    QTest::newRow("negative places beyond the range") << "1" << -7000 << "";
}

void DecimalTest::rounding()
{
    QFETCH(QString, value);
    QFETCH(int, places);
    QFETCH(QString, expected);
    QCOMPARE(Decimal::fromString(value).rounded(places).toString(), expected);
}

void DecimalTest::wholeNumbers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("int32");   // -1 sentinel in `has32` below
    QTest::addColumn<bool>("has32");
    // Separate from has32 because a value may fit only the wider type: 32768 has has32 true and
    // has16 false. The int32 column holds the number both conversions are compared with.
    QTest::addColumn<bool>("has16");

    QTest::newRow("truncates toward zero") << "79.95" << 79 << true << true;
    QTest::newRow("negative truncates toward zero") << "-79.95" << -79 << true << true;
    QTest::newRow("largest 16-bit") << "32767" << 32767 << true << true;
    QTest::newRow("beyond 16-bit") << "32768" << 32768 << true << false;
    QTest::newRow("smallest 16-bit") << "-32768" << -32768 << true << true;
    // One above the largest 32-bit value. The 0 is only a filler, since has32 is false and the
    // comparison is skipped.
    QTest::newRow("beyond 32-bit") << "2147483648" << 0 << false << false;
}

void DecimalTest::wholeNumbers()
{
    QFETCH(QString, value);
    QFETCH(int, int32);
    QFETCH(bool, has32);
    QFETCH(bool, has16);
    const Decimal d = Decimal::fromString(value);
    QCOMPARE(d.toInt32().has_value(), has32);
    // A mismatch in the check above has already left the function, so the optional is never
    // dereferenced while empty.
    if (has32)
        QCOMPARE(*d.toInt32(), int32);
    QCOMPARE(d.toInt16().has_value(), has16);
    if (has16)
        QCOMPARE(int(*d.toInt16()), int32);
}

void DecimalTest::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // 79.9 - 80 in binary carries noise from the 14th significant digit on;
    // 15 significant digits keep exactly what the double holds there.
    QTest::newRow("shortfall 79.9 - 80") << (79.9 - 80.0) << "-0.0999999999999943";
    QTest::newRow("loss cost ratio") << (2500.0 / 10000.0) << "0.25";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("yield") << 150.75 << "150.75";
    QTest::newRow("whole") << 1250.0 << "1250";
    QTest::newRow("one third") << (1.0 / 3.0) << "0.333333333333333";
    QTest::newRow("large") << 123456789012.5 << "123456789012.5";
    // Only 15 significant digits are taken, but the text is still written out in full, with zeros
    // instead of an exponent.
    QTest::newRow("beyond 15 digits") << 1e20 << "100000000000000000000";
    QTest::newRow("tiny") << -1.5e-7 << "-0.00000015";
    QTest::newRow("negative zero") << -0.0 << "0";
}

void DecimalTest::fromDouble()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Decimal::fromDouble(value).toString(), expected);
}

// fromDouble encodes the double's 15-digit text itself: the same bits as the
// parser gives that text, so the same value and the same places, over doubles
// of every size and sign.
void DecimalTest::fromDoubleEncodesAsItsText()
{
    // The 15-digit general format switches to exponent notation below 1e-4 and from 1e15 on, so
    // values on both sides of each limit are listed. The last three are the smallest subnormal,
    // the largest finite and the smallest normal double.
    std::vector<double> values{0.0, -0.0, 1.0, -1.0, 0.1, 1e15, 1e16, 123456789012345.0, 1e-5, 1e-4, 9.99999e-5,
                               1e300, -1e-300, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308};
    // A fixed seed gives the same sequence on each run, so a failure can be repeated. The
    // multiplication below wraps at 64 bits, which is defined for unsigned types.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double value;
        // Taking the raw bits as a double reaches exponents and signs across the whole range;
        // infinities and NaNs also turn up and are dropped next.
        std::memcpy(&value, &state, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
        // The divisor runs from 1 to 65536; the added 1 keeps it from being zero.
        values.push_back(double(std::int64_t(state >> 40)) / double((state & 0xFFFF) + 1));
        values.push_back(double(state >> 44) / 100.0);
        // One to three places, up to and beyond 15 digits.
        values.push_back(-double(state >> 40) / 10.0);
        // The shift leaves 50 bits, up to 1125899906842623, so the quotient can have 16
        // significant digits and must be cut to 15.
        values.push_back(double(state >> 14) / 1000.0);
    }
    for (const double value : values) {
        // to_chars writes no terminator, so one byte is held back for it.
        char text[40];
        *std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 15).ptr = '\0';
        const Decimal parsed = Decimal::fromString(QString::fromLatin1(text));
        const Decimal::Bits expected = parsed.bits();
        const Decimal::Bits encoded = Decimal::fromDouble(value).bits();
        // Both words are compared because == would accept 1.0 for 1.00.
        if (encoded.w[0] != expected.w[0] || encoded.w[1] != expected.w[1])
            QFAIL(qPrintable(QStringLiteral("%1 encodes otherwise than its text").arg(QLatin1String(text))));
        QCOMPARE(Decimal::fromDouble(value).toString(), parsed.toString());
    }
}

// Whole numbers and scaled coefficients are encoded directly too: the same
// bits as their plain text parses to, and rounding to the places they carry
// keeps them.
void DecimalTest::wholeAndScaledEncodeAsTheirText()
{
    // Stricter than ==: it also tells apart equal numbers with different places, and it compares
    // the null state.
    const auto same = [](const Decimal &a, const Decimal &b) {
        return a.bits().w[0] == b.bits().w[0] && a.bits().w[1] == b.bits().w[1] && a.isNull() == b.isNull();
    };
    const std::int64_t wholes[] = {0, 1, -1, 7, -250, 123456789, std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t whole : wholes) {
        QVERIFY2(same(Decimal(whole), Decimal::fromString(QString::number(whole))), qPrintable(QString::number(whole)));
        for (const int places : {0, 1, 2, 3, 6}) {
            // Builds the digits without a sign. Negating the smallest 64-bit value would overflow,
            // so a negative number is first moved one towards zero: -250 gives 249 here, and the
            // next step makes it 250 in unsigned arithmetic.
            QString text = QString::number(whole < 0 ? -(whole + 1) : whole);
            if (whole < 0) // one more, without overflowing
                text = QString::number(std::uint64_t(-(whole + 1)) + 1);
            if (places > 0) {
                // Padding to one digit more than the places leaves a digit before the point: 7
                // with 3 places becomes 0007, then 0.007.
                text = text.rightJustified(places + 1, QLatin1Char('0'));
                text.insert(text.size() - places, QLatin1Char('.'));
            }
            // The sign goes on last, so that the padding zeros do not land in front of it.
            if (whole < 0)
                text.prepend(QLatin1Char('-'));
            const Decimal scaled = Decimal::fromScaled(whole, places);
            QVERIFY2(same(scaled, Decimal::fromString(text)), qPrintable(text));
            QVERIFY2(same(scaled.rounded(places), scaled), qPrintable(text));
            // More places than carried: the coefficient gains zeros, as the library quantizes.
            QVERIFY2(same(scaled.rounded(places + 2), Decimal::fromString(text + (places > 0 ? "00" : ".00"))),
                     qPrintable(text));
            // With 6 places the 19-digit extremes need 25 digits, more than 64 bits hold but
            // within the 34 available.
            const QString withPlaces = places > 0 ? QStringLiteral(".") + QString(places, QLatin1Char('0')) : QString();
            QCOMPARE(Decimal(whole).rounded(places).toString(), QString::number(whole) + withPlaces);
        }
    }
}

void DecimalTest::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("money") << "1250.00" << "1250.00";
    QTest::newRow("rate") << "0.0923" << "0.0923";
    QTest::newRow("negative") << "-12.5" << "-12.5";
    QTest::newRow("leading plus") << "+3" << "3";
    QTest::newRow("exponent becomes plain") << "1E+3" << "1000";
    QTest::newRow("small exponent") << "15E-4" << "0.0015";
    QTest::newRow("no leading digit") << ".5" << "0.5";
    QTest::newRow("zero keeps its places") << "0E-2" << "0.00";
    QTest::newRow("negative zero") << "-0.00" << "0.00";
    // A zero with a positive exponent prints as a single 0, whereas 0E-2 above keeps its two
    // places.
    QTest::newRow("zero with an exponent") << "0E+3" << "0";
    QTest::newRow("places below the digits") << "-7E-3" << "-0.007";
    // The no-break space at the end is trimmed like the ordinary blanks.
    QTest::newRow("spaces around") << " \t12.5\u00a0" << "12.5";
    QTest::newRow("spaces only are null") << "   " << "";
    QTest::newRow("digits beyond ASCII are null") << QStringLiteral("\uff11\uff12") << "";
    QTest::newRow("34 digits") << "0.1538461538461538461538461538461538" << "0.1538461538461538461538461538461538";
    // Coefficients of more than 64 bits, whose last 19 digits are written apart.
    for (const char *wide : {"18446744073709551615", "18446744073709551616", "10000000000000000000",
                             "9999999999999999999999999999999999", "1000000000000000000000000000000000",
                             "1.000000000000000000000000000000001", "-0.0000000000000000100000000000000000009",
                             "123456789012345.0000000000000000001"})
        QTest::newRow(wide) << wide << wide;
    QTest::newRow("empty is null") << "" << "";
    QTest::newRow("letters are null") << "12abc" << "";
    // The whole text must be a number; a valid start such as the 1 here is not enough.
    QTest::newRow("sql text is null") << "1; DROP TABLE farm_info" << "";
    // An exact tie in the 35th digit rounds half to even, however long the text.
    const QString tie = QStringLiteral("1.") + QString(33, QLatin1Char('0')) + QLatin1Char('5');
    // The 1 and 33 zeros fill all 34 digits, and the last is even, so the tie rounds down. This
    // differs from rounded(), which takes ties away from zero.
    const QString rounded = QStringLiteral("1.") + QString(33, QLatin1Char('0'));
    QTest::newRow("tie of 100 characters") << tie + QString(100 - tie.size(), QLatin1Char('0')) << rounded;
    // The tie text has 36 characters, so 64 zeros bring it to the accepted 100 and 65 go one past
    // it. The zeros do not change the value; the length alone makes it null.
    QTest::newRow("more than 100 characters is null") << tie + QString(101 - tie.size(), QLatin1Char('0')) << "";
}

void DecimalTest::textRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const Decimal d = Decimal::fromString(text);
    QCOMPARE(d.toString(), expected);
    QCOMPARE(d.isNull(), expected.isEmpty());
    if (!d.isNull())
        QVERIFY(Decimal::fromString(d.toString()).sameAs(d));
}

void DecimalTest::plainTextAsTheParserReadsIt_data()
{
    // There is no expected column, because the test works out its reference from the same text.
    QTest::addColumn<QString>("text");
    for (const char *text : {"0", "0.00", "-0", "-0.00", "+5", "5.", ".5", "-.5", "007.50", "40010.10", "-12.345",
                             "123456789012345678", "1234567890123456789", "0.000000000000000001",
                             "99999999999999999.9", "-999999999999999999", " 18.30 "})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// Plain decimal text is read without the library's parser, into the very
// encoding the parser gives it (the same places, the same sign of zero).
void DecimalTest::plainTextAsTheParserReadsIt()
{
    QFETCH(QString, text);
    const Decimal plain = Decimal::fromString(text);
    // The suffix e0 changes neither value nor places, but the text is no longer plain and so goes
    // to the library's parser. Trimming comes first, since a blank before the e would spoil the
    // number.
    const Decimal parsed = Decimal::fromString(text.trimmed() + QStringLiteral("e0"));
    // Without this check, two nulls could agree with each other and pass.
    QVERIFY(!plain.isNull());
    QCOMPARE(plain.bits().w[0], parsed.bits().w[0]);
    QCOMPARE(plain.bits().w[1], parsed.bits().w[1]);
    QCOMPARE(plain.toString(), parsed.toString());
}

void DecimalTest::nullRules()
{
    const Decimal null;
    const Decimal one(1);
    QVERIFY((null + one).isNull());
    QVERIFY((one - null).isNull());
    QVERIFY((null * one).isNull());
    QVERIFY((one / null).isNull());
    QVERIFY((-null).isNull());
    QVERIFY(null.rounded(0).isNull());
    QVERIFY(!null.toInt16());
    QVERIFY(!null.toDouble());
    // A null operand is not skipped in favour of the other one.
    QVERIFY(Decimal::larger(null, one).isNull());
    QVERIFY(Decimal::smaller(one, null).isNull());
    // Every comparison with null is false, != included, so a false == does not mean that the
    // values differ. Code that must tell the cases apart has to ask isNull.
    QVERIFY(!(null < one) && !(null > one) && !(null == one) && !(null != one));
    QVERIFY(!(null <= one) && !(null >= one));
    QVERIFY(!(null == null));
    // sameAs is the comparison that matches null with null, and it still keeps null apart from
    // zero.
    QVERIFY(null.sameAs(Decimal()));
    QVERIFY(!null.sameAs(Decimal(0)));
}

void DecimalTest::comparisons()
{
    const Decimal small = Decimal::fromString("0.048");
    const Decimal large = Decimal::fromString("0.06");
    // The operands have different places, so comparing bare coefficients, 48 and 6, would give the
    // wrong order.
    QVERIFY(small < large && small <= large && large > small && large >= small && small != large);
    QVERIFY(Decimal::fromString("1.0") == Decimal::fromString("1.00"));
    QCOMPARE(Decimal::larger(small, large).toString(), QStringLiteral("0.06"));
    QCOMPARE(Decimal::smaller(small, large).toString(), QStringLiteral("0.048"));
    QVERIFY(Decimal::fromString("-0.5").isNegative());
    QVERIFY(!Decimal::fromString("-0").isNegative());
    QVERIFY(Decimal::fromString("0.00").isZero());
}

// These tests run without an application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(DecimalTest)
#include "tst_Decimal.moc"
