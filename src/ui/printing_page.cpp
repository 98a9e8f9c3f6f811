/*
 * Lays out the printing page: two centred lines of translated text sit above a printing animation.
 * The column has fixed gaps from the top and free space at the bottom.
 */
#include "printing_page.h"

#include "platform/lottie_view.h"
#include "platform/settings.h"
#include "screen_metrics.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

PrintingPage::PrintingPage(QWidget *parent)
    : BlackPage(parent)
    , m_animation(new LottieView(Assets::path(QStringLiteral("assets/printing.json")), this))
{
    // The animation is sized to the full screen width before it joins the layout, so the column
    // centres it at that width.
    m_animation->fitWidth(qRound(screenW(100)));
    QVBoxLayout *layout = column();
    layout->addSpacing(qRound(screenH(13)));
    // Two texts, each centred on its own; the first keeps its trailing space.
    layout->addWidget(Looks::text(QCoreApplication::translate("Screens", "Your photo is in the "), screenSp(20), true, this));
    layout->addWidget(Looks::text(QCoreApplication::translate("Screens", "printing stage"), screenSp(20), true, this));
    layout->addSpacing(qRound(screenH(15)));
    layout->addWidget(m_animation, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}
