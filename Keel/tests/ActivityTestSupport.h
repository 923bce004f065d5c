#pragma once

#include "Keel/I_ActivityFeedback.h"

#include <QObject>
#include <QStringList>

#include <vector>

// Records what a feedback emits while it lives.
struct FeedbackRecorder
{
    explicit FeedbackRecorder(RTE::I_ActivityFeedback& feedback)
    {
        QObject::connect(&feedback, &RTE::I_ActivityFeedback::progressReported, &context,
                         [this](double p) { progress.push_back(p); });
        QObject::connect(&feedback, &RTE::I_ActivityFeedback::messageReported, &context,
                         [this](const QString& m) { messages.push_back(m); });
    }
    FeedbackRecorder(const FeedbackRecorder&) = delete;
    FeedbackRecorder& operator=(const FeedbackRecorder&) = delete;

    std::vector<double> progress;
    QStringList messages;

private:
    // Ends the connections with the recorder, so that a feedback that outlives it records nothing more.
    QObject context;
};
