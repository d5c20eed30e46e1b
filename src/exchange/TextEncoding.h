#pragma once

#include <QString>

#include <optional>

// The character encodings a CSV file may come in: UTF-8, or the single-byte
// encodings spreadsheet programs save in by default on the desktops of the
// office (Windows-1252 and Latin-1).
enum class TextEncoding { Utf8, Windows1252, Latin1 };

// "utf-8", "windows-1252" or "latin1" (any case); nullopt for another name.
std::optional<TextEncoding> textEncodingNamed(const QString &name);
QString textEncodingName(TextEncoding encoding);
