#pragma once

#include "core/Messages.h"

#include <QList>

// Records every message the code under test shows and answers from a script
// (the default button once the script runs out). Installs itself for its
// lifetime.
class RecordingMessages : public Messages::Presenter
{
public:
    RecordingMessages() { Messages::install(this); }
    ~RecordingMessages() override { Messages::install(nullptr); }

    int present(const Messages::Message &message) override
    {
        shown << message;
        return answers.isEmpty() ? message.defaultButton : answers.takeFirst();
    }

    QList<Messages::Message> shown;
    QList<int> answers;
};
