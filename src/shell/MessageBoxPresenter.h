#pragma once

#include "core/Messages.h"

// Shows the program's messages as modal message boxes.
class MessageBoxPresenter : public Messages::Presenter
{
public:
    int present(const Messages::Message &message) override;
};
