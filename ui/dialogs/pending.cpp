/*
 * Builds a placeholder dialog: the caption in bold, a note under it, and a Close button that
 * rejects. The header's macro makes each form a subclass that passes only its object name and
 * caption.
 */
#include "ui/dialogs/pending.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

PendingDialog::PendingDialog(QWidget* parent, const char* object_name, const char* caption,
                             const char* note)
    : QDialog(parent) {
  setObjectName(object_name);
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  // The note is HTML-escaped but the caption is not; with no note, a fixed notice is shown.
  auto* text = new QLabel(QString("<b>%1</b><p>%2</p>")
                              .arg(caption, note ? QString(note).toHtmlEscaped()
                                                 : QString("This dialog is not in this version of Tembrook yet.")));
  text->setWordWrap(true);
  text->setMinimumWidth(300);
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}
