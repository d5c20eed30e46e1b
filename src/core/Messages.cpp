/*
 * Routes messages through one program-wide pointer, which install() sets and show() reads on each
 * call.
 */
#include "core/Messages.h"

#include <cstdio>

namespace {
// Not owned: a presenter must be removed or replaced before it is destroyed, or show() would call
// a dead object.
Messages::Presenter *installed = nullptr;
}

void Messages::install(Presenter *presenter)
{
    installed = presenter;
}

int Messages::show(const QString &title, const QString &text, Icon icon, Buttons buttons, int defaultButton)
{
    const Message message{title, text, icon, buttons, defaultButton};
    if (installed)
        return installed->present(message);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
    return defaultButton;
}
