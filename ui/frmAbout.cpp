/*
 * Builds the About dialog entirely in its constructor: an icon, text labels laid out from a table
 * and an OK button, at fixed places given in twips (1/1440 inch) and turned into pixels. Form_Load
 * runs last and centres the finished dialog over the main window. frmMain sets delete-on-close on
 * it, so closing it by OK or the close box also destroys it.
 */
#include "frmAbout.h"

#include <QLabel>
#include <QPushButton>

#include "ProgramIcon.h"
#include "Twips.h"
#include "WindowFont.h"
#include "WindowPlace.h"
#include "frmMain.h"

namespace velmaris {
namespace {

struct LabelLayout {
  const char* name;
  QString text;
  int left, top, width, height;
  double points;
  Qt::Alignment alignment;
  // True keeps the label on one line as wide as its text; false wraps the text inside the given
  // width, as for Bezeichnung1.
  bool widthFollowsText;
};

}  // namespace

frmAbout::frmAbout(frmMain& main) : QDialog(&main), main_(main) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(QStringLiteral("About Velmaris"));
  setWindowIcon(ProgramIcon());
  setFont(WindowFont(8.25, true));
  setFixedSize(twips::ToPixels(4545), twips::ToPixels(3465));
  // The main window stays usable meanwhile; its About menu item raises this dialog again while it
  // is open.
  setModal(false);

  auto* Bild1 = new QLabel(this);
  Bild1->setObjectName(QStringLiteral("Bild1"));
  Bild1->setPixmap(ProgramPixmap());
  Bild1->setGeometry(twips::ToPixels(180), twips::ToPixels(240), ProgramPixmap().width(),
                     ProgramPixmap().height());

  // clang-format off
  const LabelLayout labels[] = {
      {"txtAbout1", QStringLiteral("Velmaris V" VELMARIS_VERSION), 720, 240, 3105, 435, 18, Qt::AlignHCenter, true},
      {"Bezeichnung1", QStringLiteral("comparison of 2 WAV-files (sample by sample)"), 840, 840, 2895, 495, 9.75,
       Qt::AlignHCenter, false},
      {"txtAbout2", QStringLiteral("by"), 2160, 1440, 285, 240, 9.75, Qt::AlignHCenter, true},
      {"txtAbout3", QStringLiteral("the Velmaris developers"), 1200, 1800, 2220, 240, 9.75, Qt::AlignHCenter, true},
      // The project has no web page of its own to name.
      {"txtAbout4", QString(), 1020, 2160, 2520, 240, 9.75, Qt::AlignLeft, true},
  };
  // clang-format on
  for (const LabelLayout& layout : labels) {
    auto* label = new QLabel(layout.text, this);
    label->setObjectName(QString::fromLatin1(layout.name));
    label->setFont(WindowFont(layout.points, true));
    label->setAlignment(layout.alignment | Qt::AlignTop);
    label->setWordWrap(!layout.widthFollowsText);
    // sizeHint() depends on the font and the wrapping, so both are set before this point. For
    // txtAbout2 the table's width of 285 gives way to that of "by", while its left edge and height
    // stay.
    QRect place = TwipsRect(layout.left, layout.top, layout.width, layout.height);
    // The left edge stays; the width becomes that of the text.
    if (layout.widthFollowsText) place.setWidth(label->sizeHint().width());
    label->setGeometry(place);
  }

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setGeometry(TwipsRect(1440, 2640, 1575, 495));
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
  cmdOK->setFocus();

  Form_Load();
}

void frmAbout::Form_Load() { CentreOverMainWindow(*this, main_); }

void frmAbout::cmdOK_Click() { close(); }

}  // namespace velmaris
