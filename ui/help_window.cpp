/*
 * Shows the built-in user guide. It reads the Qt resource :/docs/user-guide.md, renders it as
 * Markdown and opens links outside the program; if the resource can't be opened, a plain note
 * takes its place.
 */
#include "ui/help_window.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("Help");
  setWindowTitle("How to");
  auto* layout = new QVBoxLayout(this);
  browser = new QTextBrowser;
  browser->setOpenExternalLinks(true);
  QFile guide(":/docs/user-guide.md");
  if (guide.open(QIODevice::ReadOnly))
    browser->setMarkdown(QString::fromUtf8(guide.readAll()));
  else
    browser->setPlainText("The user guide is missing from this build.");
  layout->addWidget(browser);
  resize(760, 640);
}
