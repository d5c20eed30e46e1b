#pragma once

#include <QValidator>

// Holds a line edit to a number of characters (code points), as the column
// counts them. Qt's own maximum length counts UTF-16 units, so it takes half
// as many emoji as the column holds and can cut one in half, leaving a lone
// surrogate that no database stores. Typed or pasted text beyond the limit is
// cut at the limit, whole characters only.
class CharacterLimitValidator : public QValidator
{
    Q_OBJECT

public:
    CharacterLimitValidator(int limit, QObject *parent);

    State validate(QString &input, int &position) const override;

private:
    int m_limit;
};
