/*
 * Creates the splash form on request and remembers the latest one through a guarded pointer, so
 * the window handle reads 0 before a load and after the form is destroyed.
 */
#include "platform/shellbase/BaseFormLoader.h"

#include "platform/shellbase/frmSplash.h"

namespace shellbase {

BaseFormLoader::BaseFormLoader(QObject* parent) : QObject(parent) {}

QWidget* BaseFormLoader::Load(const QString& className, QWidget* parent, bool show)
{
    if (className.compare(QLatin1String("frmSplash"), Qt::CaseInsensitive) != 0)
        return nullptr;
    auto* form = new frmSplash(parent);
    // With a parent the form would be embedded in it; the flag keeps it a separate window that the
    // parent still owns.
    if (parent)
        form->setWindowFlags(form->windowFlags() | Qt::Window);
    if (show)
        form->show();
    m_form = form;
    return form;
}

long BaseFormLoader::hWnd() const { return m_form ? static_cast<long>(m_form->winId()) : 0; }

} // namespace shellbase
