#pragma once

#include <QString>

// Everything the program tells the operator goes through here. The desktop
// program installs message boxes; tests install a recorder with scripted
// answers; without a presenter (the command-line tool) the text goes to
// standard error and the default button is the answer.
namespace Messages {

enum class Icon { Information, Question, Exclamation, StopSign };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

struct Message
{
    QString title;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
    int defaultButton = 1; // 1-based, in the order the buttons are named
};

class Presenter
{
public:
    virtual ~Presenter() = default;
    // Returns the 1-based number of the button chosen.
    virtual int present(const Message &message) = 0;
};

// The presenter stays owned by the caller; nullptr removes it.
void install(Presenter *presenter);

int show(const QString &title, const QString &text, Icon icon = Icon::Information,
         Buttons buttons = Buttons::Ok, int defaultButton = 1);

} // namespace Messages
