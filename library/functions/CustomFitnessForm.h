#pragma once
#include <QString>
#include <QStringList>

class IRun;

namespace functions {

// What the custom fitness form tells its window.
class ICustomFitnessView {
public:
    virtual ~ICustomFitnessView() = default;
    // A failure of the test (error number, source, description).
    virtual void ReportError(long number, const QString& source, const QString& description) = 0;
};

// What the custom fitness function dialog (frmCustomFitnessFunction) does,
// without its widgets: the code, the maximum training and validation fitness,
// the time-out, the (hidden) language choice, the Test button's checks and
// messages, the change rule of the number boxes and the help context. It
// reads its starting values from the run and writes nothing into it; the
// settings panel stores what it answers after Save.
class CustomFitnessForm final {
public:
    enum Button : int {
        SaveButton = 0,
        CancelButton = 1,
        TestButton = 2,
        StopButton = 3
    };
    enum Box : int {
        TrainingBox = 11,
        TimeoutBox = 12,
        ValidationBox = 17
    };
    // The language choice: the script engine runs JavaScript only, and no
    // provider is ever loaded from a path; the names are what run files carry.
    enum Language : int {
        JavaScript = 0,
        Python = 1
    };
    // Problem category of time series.
    static constexpr long kTimeSeriesCategory = 2;
    // What an emptied or non-numeric box becomes.
    static constexpr const char* kDefaultBoxText = "1000";
    // The error-handler source of a failed test.
    // The number reported for a failure that carries none.
    static constexpr long kInvalidCall = 5;
    static constexpr const char* kTestSource = "Varnholt_ctlSettings_cmdTestFunction_Click";
    // What the empty editor shows: what the code is, with an example.
    static constexpr const char* kCodeNote =
        "Write the body of the fitness function in JavaScript, not a function of its own. The code reads "
        "the arrays aOutputTarget (the targets), aOutputModel (the model's outputs), aParameters (the run's "
        "figures: aParameters[0] is the number of records) and aModelInfo, and ends with return and the "
        "fitness, a finite number (the larger, the better). For example:\n\n"
        "var sum = 0;\n"
        "for (var i = 0; i < aOutputTarget.length; i++)\n"
        "    sum += Math.abs(aOutputModel[i] - aOutputTarget[i]);\n"
        "return 1000 / (1 + sum / aParameters[0].valueOf());";

    void Init(IRun* run);

    bool OKPressed() const { return m_okPressed; }
    bool Hidden() const { return m_hidden; }
    // The values the settings panel stores; the numbers raise MrvnError 13
    // for a text that does not convert.
    QString CustomFitness() const { return m_code; }
    double TrainingMaxFitness() const;
    double TestingMaxFitness() const;
    long TimeOut() const;
    int LibraryIndex() const { return m_languageIndex; }
    QString Library() const { return m_library; }

    void SetCode(const QString& code) { m_code = code; }
    QString Code() const { return m_code; }
    QString BoxText(int box) const;
    // A changed box; the change rule puts "1000" in place of a text that is
    // no number.
    void SetBoxText(int box, const QString& text);
    bool ValidationVisible() const { return m_validationVisible; }
    QStringList Languages() const { return {QStringLiteral("Javascript"), QStringLiteral("Python")}; }
    void SelectLanguage(int index);
    QString Message() const { return m_message; }

    void Click(int button);
    void Test();
    QString HelpContext() const;

    void SetView(ICustomFitnessView* view) { m_view = view; }

private:
    ICustomFitnessView* m_view = nullptr;
    IRun* m_run = nullptr;
    QString m_code;
    QString m_train;
    QString m_test;
    QString m_timeout;
    QString m_library;
    QString m_message;
    int m_languageIndex = -1;
    bool m_validationVisible = false;
    bool m_okPressed = false;
    bool m_hidden = false;
};

} // namespace functions
