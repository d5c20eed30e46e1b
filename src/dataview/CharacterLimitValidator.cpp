/*
 * Cuts input that is too long inside validate() itself, so that it can answer Acceptable every
 * time.
 */
#include "dataview/CharacterLimitValidator.h"

#include "core/Characters.h"

#include <algorithm>

CharacterLimitValidator::CharacterLimitValidator(int limit, QObject *parent) : QValidator(parent), m_limit(limit)
{
}

QValidator::State CharacterLimitValidator::validate(QString &input, int &position) const
{
    if (input.size() > m_limit && Characters::count(input) > m_limit) {
        input.truncate(Characters::left(input, m_limit).size());
        // The cursor may have stood in the part cut off.
        position = std::min(position, int(input.size()));
    }
    return Acceptable;
}
