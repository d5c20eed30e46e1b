// A text as a JSON string: escaped where JSON requires it, UTF-8 beyond
// ASCII, appended to what the line holds already.
#include "services/JsonText.h"

#include <QTest>

class JsonTextTest : public QObject
{
    Q_OBJECT

private slots:
    void quotedAndEscaped_data();
    void quotedAndEscaped();
};

void JsonTextTest::quotedAndEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QString() << QByteArray(R"("")");
    QTest::newRow("ascii") << QStringLiteral("rated") << QByteArray(R"("rated")");
    QTest::newRow("quote and backslash") << QStringLiteral(R"(a"b\c)") << QByteArray(R"("a\"b\\c")");
    QTest::newRow("control characters") << QStringLiteral("a\nb\x01\x1f") << QByteArray(R"("a\u000ab\u0001\u001f")");
    QTest::newRow("delete stays") << QStringLiteral("\x7f") << QByteArray("\"\x7f\"");
    QTest::newRow("latin-1") << QStringLiteral("Bj\u00f6rk") << QByteArray("\"Bj\xc3\xb6rk\"");
    QTest::newRow("escapes after non-ascii")
        << QStringLiteral("\u00e9\"\t\\") << QByteArray("\"\xc3\xa9\\\"\\u0009\\\\\"");
    QTest::newRow("surrogate pair") << QStringLiteral("x\U0001F33D") << QByteArray("\"x\xf0\x9f\x8c\xbd\"");
    QTest::newRow("all non-ascii, longer in UTF-8")
        << QStringLiteral("\u7389\u7c73\u7389\u7c73") << QByteArray("\"\xe7\x8e\x89\xe7\xb1\xb3\xe7\x8e\x89\xe7\xb1\xb3\"");
}

void JsonTextTest::quotedAndEscaped()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QByteArray line("{\"k\":");
    appendJsonString(line, text);
    QCOMPARE(line, "{\"k\":" + expected);
    // Appending again goes after it, with nothing of the first left over.
    appendJsonString(line, text);
    QCOMPARE(line, "{\"k\":" + expected + expected);
}

QTEST_GUILESS_MAIN(JsonTextTest)
#include "tst_JsonText.moc"
