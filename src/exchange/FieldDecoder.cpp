/*
 * Turns the raw bytes of one field into text, checking UTF-8 by hand and passing the single-byte
 * encodings through iconv. Both ways return true with the plain text when every byte is valid.
 * Otherwise they return false with an escaped form, in which bad bytes appear as \xNN and the good
 * text around them is kept. For a single-byte encoding the constructor opens the converter, which
 * the decoder then holds until it is destroyed, so isReady() has to be checked before the first
 * decode.
 */
#include "exchange/FieldDecoder.h"

#include <QList>

#include <cerrno>
#include <iconv.h>

namespace {

// iconv_open reports failure with this value, not with null.
const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

void appendEscaped(QString &text, unsigned char byte)
{
    text += QLatin1String("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Valid text, its backslashes doubled, for the escaped form of a field.
void appendLiteral(QString &text, const QString &part)
{
    // Doubling keeps the two apart: a backslash typed in the field reads \\, while a single one
    // starts an escaped byte.
    QString doubled = part;
    text += doubled.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 (RFC 3629: no
// overlong forms, no surrogates, nothing beyond U+10FFFF).
std::size_t utf8Sequence(const unsigned char *bytes, std::size_t size, std::size_t at)
{
    const unsigned char lead = bytes[at];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The range allowed for the second byte. Some leads narrow it: ED A0 80 would be a surrogate,
    // and is refused because A0 is above 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end of the field gives 0 and
    // nothing past the end is read.
    if (at + length > size || bytes[at + 1] < low || bytes[at + 1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (bytes[at + i] < 0x80 || bytes[at + i] > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

FieldDecoder::FieldDecoder(TextEncoding encoding) : m_encoding(encoding)
{
    if (encoding == TextEncoding::Utf8)
        return;
    const char *from = encoding == TextEncoding::Windows1252 ? "WINDOWS-1252" : "ISO-8859-1";
    const iconv_t converter = iconv_open("UTF-8", from);
    // On failure m_converter is left unset, so the destructor does not close a converter that was
    // never opened.
    if (converter == noConverter)
        m_error = QStringLiteral("this system cannot read %1 text").arg(textEncodingName(encoding));
    else
        m_converter = converter;
}

FieldDecoder::~FieldDecoder()
{
    if (m_converter)
        iconv_close(static_cast<iconv_t>(m_converter));
}

bool FieldDecoder::decode(const char *data, std::size_t size, QString *text)
{
    return m_encoding == TextEncoding::Utf8 ? decodeUtf8(data, size, text) : decodeSingleByte(data, size, text);
}

bool FieldDecoder::decodeUtf8(const char *data, std::size_t size, QString *text) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = utf8Sequence(bytes, size, at);
        if (length == 0)
            break;
        at += length;
    }
    if (at == size) {
        *text = QString::fromUtf8(data, qsizetype(size));
        return true;
    }
    // Shown as it stands: the good runs as text, each bad byte escaped.
    text->clear();
    // Start of the good bytes not yet written out. For 61 FF 62 the run "a" is written at the FF,
    // then \xFF, and the run restarts at 62, which the call after the loop adds.
    std::size_t run = 0;
    at = 0;
    while (at < size) {
        const std::size_t length = utf8Sequence(bytes, size, at);
        if (length > 0) {
            at += length;
            continue;
        }
        appendLiteral(*text, QString::fromUtf8(data + run, qsizetype(at - run)));
        appendEscaped(*text, bytes[at]);
        // Only one byte is skipped, so valid text right after a broken lead byte is still kept as
        // text.
        run = ++at;
    }
    appendLiteral(*text, QString::fromUtf8(data + run, qsizetype(size - run)));
    return false;
}

bool FieldDecoder::decodeSingleByte(const char *data, std::size_t size, QString *text)
{
    const auto converter = static_cast<iconv_t>(m_converter);
    // Puts the converter back into its initial state, as one converter serves field after field.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // A byte of these encodings is at most three bytes of UTF-8.
    m_converted.resize(qsizetype(size * 3));
    char *in = const_cast<char *>(data);
    std::size_t inLeft = size;
    char *out = m_converted.data();
    std::size_t outLeft = std::size_t(m_converted.size());
    // The undefined bytes, where the conversion stopped.
    QList<qsizetype> refused;
    // For each refused byte, how much output had been written when it was met. With 41 81 42 in an
    // encoding that lacks 81, refused holds 1 and refusedAt holds 1; the output is "AB", and the
    // escape goes between its two letters.
    QList<qsizetype> refusedAt;
    while (inLeft > 0 && iconv(converter, &in, &inLeft, &out, &outLeft) == std::size_t(-1)) {
        if (errno != EILSEQ && errno != EINVAL)
            break;
        refused << qsizetype(in - data);
        refusedAt << qsizetype(out - m_converted.data());
        // Steps over the refused byte by hand, since iconv stops in front of it and would stop
        // there again.
        ++in;
        --inLeft;
    }
    const qsizetype converted = qsizetype(out - m_converted.data());
    if (refused.isEmpty() && inLeft == 0) {
        *text = QString::fromUtf8(m_converted.constData(), converted);
        return true;
    }
    text->clear();
    qsizetype run = 0;
    for (qsizetype i = 0; i < refused.size(); ++i) {
        appendLiteral(*text, QString::fromUtf8(m_converted.constData() + run, refusedAt.at(i) - run));
        appendEscaped(*text, static_cast<unsigned char>(data[refused.at(i)]));
        run = refusedAt.at(i);
    }
    appendLiteral(*text, QString::fromUtf8(m_converted.constData() + run, converted - run));
    // Bytes are left over only when the loop ended on some other error; they are escaped too, so
    // nothing of the field is lost.
    for (std::size_t i = 0; i < inLeft; ++i)
        appendEscaped(*text, static_cast<unsigned char>(in[i]));
    return false;
}
