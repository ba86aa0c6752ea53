#pragma once

#include <QWidget>

class ProfileAiGeneration;

// The article-generation card for administrators and editors: the count chips, the start button and the job's
// status box, drawn from the generation state it is given.
class ProfileAiGenerationCard : public QWidget {
public:
    explicit ProfileAiGenerationCard(ProfileAiGeneration &generation, QWidget *parent = nullptr);

private:
    QWidget *statusBox(ProfileAiGeneration &generation);
};
