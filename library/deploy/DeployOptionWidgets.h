#pragma once
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QRadioButton;
class QWidget;

namespace foundation {
class HelpControl;
} // namespace foundation

namespace deploy {

class DeployChoices;

// The option widgets the deploy dialogs share, created on the dialog, fed
// into and shown from its DeployChoices; each dialog places them in its own
// layout.
class DeployOptionWidgets {
public:
    enum class Arrangement {
        Column, // data sets one below the other; the strip's values beside their captions
        Row     // data sets side by side; the strip's values below their captions
    };

    // The green value label of the dialogs.
    static QLabel* Value(QWidget* parent, const QString& text = {});

    // Creates the widgets on the dialog and connects them to the choices;
    // `refresh` runs after a click on the embedding box (the dialog shows its
    // state again).
    DeployOptionWidgets(QDialog* dialog, DeployChoices& choices, const QString (&dataSetCaptions)[3],
                        const QString& embedCaption, Arrangement arrangement, std::function<void()> refresh);

    // Shows the choices' state; the widgets' own signals are ignored meanwhile.
    void Show(const DeployChoices& choices);

    QWidget* timeSeries = nullptr; // "Mode" and "Predictions" with their values
    QLabel* tsMode = nullptr;
    QLabel* tsPredictions = nullptr;
    QWidget* dataSets = nullptr; // the group of the three options
    QRadioButton* dataSet[3] = {};
    QCheckBox* embed = nullptr;
    QLabel* outputLabel = nullptr;
    QComboBox* output = nullptr;
    QCheckBox* labels = nullptr;
    QCheckBox* open = nullptr;
    foundation::HelpControl* help = nullptr;

private:
    bool m_showing = false;
};

} // namespace deploy
