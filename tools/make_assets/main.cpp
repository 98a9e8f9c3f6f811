// Draws the kiosk's packaged assets: `make-assets OUTDIR FRAMESDIR`. Writes the pictures and
// the two Lottie animations to OUTDIR and the attract loop's frames to FRAMESDIR, which
// tools/make-assets.sh assembles into home.gif (Qt reads GIF but does not write it).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {
// Output directory for pictures and Lottie files; main sets it before any call to save or
// writeLottie, which both resolve their file names against it.
QString out;

// A write failure ends the run at once, so no asset set is left half written without notice;
// QImage picks the format from the name's suffix.
void save(const QImage &image, const QString &name)
{
    if (!image.save(QDir(out).filePath(name)))
        qFatal("cannot write %s", qPrintable(name));
}

// Premultiplied ARGB filled with transparent, so whatever a picture does not paint stays
// see-through in the PNG.
QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws a head in local units with the origin at the top centre of the face; translating before
// scaling makes the head grow downward from TOP.
void person(QPainter &p, QPointF top, double scale, const QColor &skin, const QColor &hair, bool longHair)
{
    p.save();
    p.translate(top);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    // Long hair is drawn first so the face and neck painted next cover its middle.
    if (longHair) {
        p.setBrush(hair);
        p.drawRoundedRect(QRectF(-48, -8, 96, 120), 40, 40);
    }
    p.setBrush(skin);
    p.drawEllipse(QRectF(-36, 0, 72, 84));
    p.drawRect(QRectF(-14, 76, 28, 26));
    p.setBrush(hair);
    // Two cubics close a cap over the top of the head: one arcs up over the crown from ear to ear,
    // the other dips back to form the hairline.
    QPainterPath cap;
    cap.moveTo(-38, 40);
    cap.cubicTo(-40, -12, 40, -12, 38, 40);
    cap.cubicTo(20, 14, -20, 14, -38, 40);
    p.drawPath(cap);
    p.restore();
}

// 320x440 figure; at scale 1.2 the face runs from y 60 to about 161 and the neck to about 182, so
// it overlaps a torso starting at y 170.
QImage genderPicture(bool male)
{
    QImage image = canvas(320, 440);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = male ? QColor(0x2f, 0x5d, 0x8a) : QColor(0xb8, 0x3b, 0x6e);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    QPainterPath torso;
    // The male figure gets a rounded torso and two legs reaching the bottom edge (340 to 440); the
    // female one gets a single trapezoid 100 wide at the top and 220 wide at y 420.
    if (male) {
        torso.addRoundedRect(QRectF(70, 170, 180, 200), 40, 40);
        p.drawPath(torso);
        p.drawRoundedRect(QRectF(95, 340, 55, 100), 12, 12);
        p.drawRoundedRect(QRectF(170, 340, 55, 100), 12, 12);
    } else {
        torso.moveTo(110, 170);
        torso.lineTo(210, 170);
        torso.lineTo(270, 420);
        torso.lineTo(50, 420);
        torso.closeSubpath();
        p.drawPath(torso);
    }
    person(p, QPointF(160, 60), 1.2, QColor(0xf1, 0xc2, 0x9b), QColor(0x3b, 0x2a, 0x20), !male);
    return image;
}

QImage outfitPicture(int index)
{
    // 1-3 dresses, 4-6 suits; colours that read well on the grey tile.
    static const QColor colours[] = {QColor(0xd9, 0x4f, 0x70), QColor(0x6a, 0x4c, 0x93), QColor(0x2e, 0x9c, 0x8a),
                                     QColor(0x25, 0x3d, 0x5b), QColor(0x7a, 0x4e, 0x2d), QColor(0x3d, 0x3d, 0x3d)};
    // INDEX runs 1 to 6 and selects colours[index - 1]; indexes 1-3 take the dress branch below,
    // 4-6 the suit branch.
    const QColor c = colours[index - 1];
    QImage image = canvas(280, 420);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Hanger.
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(140, 20), QPointF(140, 50));
    p.drawLine(QPointF(60, 80), QPointF(140, 50));
    p.drawLine(QPointF(220, 80), QPointF(140, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath path;
    if (index <= 3) {
        // The hem widens with the index: index 1 gives flare 45 and a hem from x 55 to 225, index
        // 3 gives 95 and a hem from 5 to 275, still inside the 280 wide canvas.
        const double flare = 20 + 25 * index;
        path.moveTo(100, 70);
        path.lineTo(180, 70);
        path.lineTo(190, 170);
        path.lineTo(140 + flare + 40, 400);
        path.lineTo(140 - flare - 40, 400);
        path.lineTo(90, 170);
        path.closeSubpath();
        p.drawPath(path);
        p.setBrush(c.lighter(140));
        // A lighter waistband straddles the bend of the outline at y 170.
        p.drawRect(QRectF(92, 165, 96, 16));
    } else {
        path.moveTo(60, 80);
        path.lineTo(220, 80);
        path.lineTo(240, 380);
        path.lineTo(40, 380);
        path.closeSubpath();
        p.drawPath(path);
        p.setBrush(Qt::white);
        QPainterPath shirt;
        shirt.moveTo(115, 80);
        shirt.lineTo(165, 80);
        shirt.lineTo(140, 200);
        shirt.closeSubpath();
        p.drawPath(shirt);
        // The tie colour is picked by index alone, so each suit gets its own tie.
        p.setBrush(index == 4 ? QColor(0xc0, 0x39, 0x2b) : index == 5 ? QColor(0x1f, 0x6f, 0xb2) : QColor(0xd4, 0xac, 0x0d));
        QPainterPath tie;
        tie.moveTo(134, 90);
        tie.lineTo(146, 90);
        tie.lineTo(150, 180);
        tie.lineTo(140, 195);
        tie.lineTo(130, 180);
        tie.closeSubpath();
        p.drawPath(tie);
        p.setBrush(c.darker(130));
        // Three buttons at y 230, 270 and 310, below the tip of the shirt triangle at 200.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(140, 230 + i * 40), 6, 6);
    }
    return image;
}

// Portrait 1080x1920 frame; only the ring between the canvas edge and the rounded inner rectangle
// is filled, so the centre stays transparent to lay over a picture.
QImage framePicture()
{
    const int w = 1080, h = 1920, border = 70;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer, inner;
    outer.addRect(0, 0, w, h);
    inner.addRoundedRect(QRectF(border, border, w - 2 * border, h - 2 * border), 36, 36);
    QLinearGradient gold(0, 0, w, h);
    gold.setColorAt(0, QColor(0xc9, 0xa2, 0x4d));
    gold.setColorAt(0.5, QColor(0xf3, 0xdc, 0x9a));
    gold.setColorAt(1, QColor(0xa8, 0x7f, 0x2e));
    p.fillPath(outer.subtracted(inner), gold);
    p.setPen(QPen(QColor(0x7a, 0x5a, 0x1c), 6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(inner);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf7, 0xe0));
    for (int i = 0; i < 12; ++i) {
        // Twelve dots across the top and bottom from x 120 to 960, spaced 840 / 11 (about 76.4)
        // apart, centred in the 70 px border.
        const double x = 120 + i * (w - 240) / 11.0;
        p.drawEllipse(QPointF(x, border / 2.0), 9, 9);
        p.drawEllipse(QPointF(x, h - border / 2.0), 9, 9);
    }
    for (int i = 0; i < 20; ++i) {
        // Twenty dots down each side from y 120 to 1800, spaced 1680 / 19 (about 88.4) apart.
        const double y = 120 + i * (h - 240) / 19.0;
        p.drawEllipse(QPointF(border / 2.0, y), 9, 9);
        p.drawEllipse(QPointF(w - border / 2.0, y), 9, 9);
    }
    return image;
}

QImage controlPicture(bool accept)
{
    QImage image = canvas(180, 180);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accept ? QColor(0x2e, 0xa0, 0x4f) : QColor(0xd0, 0x3b, 0x3b));
    p.drawEllipse(QRectF(6, 6, 168, 168));
    QPen pen(Qt::white, 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (accept) {
        // The tick and cross are drawn with an 18 px round-capped white pen inside the 168 px
        // disc.
        p.drawPolyline(QPolygonF({QPointF(52, 94), QPointF(80, 124), QPointF(130, 62)}));
    } else {
        p.drawLine(QPointF(60, 60), QPointF(120, 120));
        p.drawLine(QPointF(60, 120), QPointF(120, 60));
    }
    return image;
}

void homeFrames(const QString &dir)
{
    // t runs from 0 to 35/36 and never reaches 1, so the step after the last frame would repeat
    // frame 0 and the loop shows no seam.
    const int w = 540, h = 960, frames = 36;
    for (int f = 0; f < frames; ++f) {
        const double t = double(f) / frames;
        // RGB32 without alpha, since the gradient covers every pixel of each frame.
        QImage image(w, h, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bg(0, 0, 0, h);
        // The top hue sways between 0.64 and 0.80 once per loop; fmod wraps it into the 0 to 1
        // range that fromHsvF takes.
        bg.setColorAt(0, QColor::fromHsvF(std::fmod(0.72 + 0.08 * std::sin(t * 2 * M_PI), 1.0), 0.7, 0.35));
        bg.setColorAt(1, QColor::fromHsvF(0.9, 0.8, 0.2));
        p.fillRect(image.rect(), bg);
        // Drifting light circles: motion that reads as "alive" from across a room.
        for (int i = 0; i < 9; ++i) {
            const double phase = t * 2 * M_PI + i * 0.7;
            // Circle i rests at 10% to 90% of the width and 15% to 79% of the height and circles
            // up to 30 px sideways and 40 px vertically; its phase is offset 0.7 rad per circle so
            // they do not move in step.
            const QPointF c(w * (0.1 + 0.1 * i) + 30 * std::sin(phase), h * (0.15 + 0.08 * i) + 40 * std::cos(phase));
            QRadialGradient glow(c, 90);
            glow.setColorAt(0, QColor(255, 255, 255, 70));
            glow.setColorAt(1, QColor(255, 255, 255, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(c, 90, 90);
        }
        // The mirror.
        p.setPen(QPen(QColor(0xf3, 0xdc, 0x9a), 10));
        p.setBrush(QColor(255, 255, 255, 30));
        p.drawRoundedRect(QRectF(110, 170, 320, 460), 160, 160);
        QFont title;
        title.setPixelSize(64);
        title.setBold(true);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 660, w, 90), Qt::AlignCenter, QStringLiteral("Magic Mirror"));
        QFont tap;
        tap.setPixelSize(40);
        p.setFont(tap);
        QColor hint(Qt::white);
        // Opacity swings between 0.45 and 1.0; |sin| has period pi, so the hint pulses twice per
        // loop.
        hint.setAlphaF(0.45 + 0.55 * std::fabs(std::sin(t * 2 * M_PI)));
        p.setPen(hint);
        p.drawText(QRectF(0, 780, w, 60), Qt::AlignCenter, QStringLiteral("Tap to try on an outfit"));
        // The painter is ended before the image is saved, so all painting for this frame is
        // finished when it is written.
        p.end();
        // Zero padding to three digits (frame000 to frame035) keeps name order equal to frame
        // order for the assembling step.
        image.save(QDir(dir).filePath(QStringLiteral("frame%1.png").arg(f, 3, 10, QLatin1Char('0'))));
    }
}

// --- Lottie ---------------------------------------------------------------------------
// Written by hand rather than with QJsonObject: the player reads "ty" before the other
// members of a shape, and QJsonObject would sort the keys.

using Members = QList<std::pair<QString, QString>>;

// Emits members in the given order; each value must already be JSON text, and keys are inserted as
// they are, without escaping.
QString obj(const Members &members)
{
    QStringList parts;
    for (const auto &[key, value] : members)
        parts << QStringLiteral("\"%1\":%2").arg(key, value);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Eight significant digits in 'g' form, so whole numbers print without decimals: 360 gives "360",
// 0.5 gives "0.5".
QString num(double v)
{
    return QString::number(v, 'g', 8);
}

QString arr(const QList<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << num(v);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Quotes TEXT without escaping, so it must not hold quotes or backslashes.
QString str(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Static property {"a":0,"k":...}; a single value is written as a bare number and several as an
// array, so fixed({100}) gives {"a":0,"k":100}.
QString fixed(const QList<double> &value)
{
    return obj({{QStringLiteral("a"), QStringLiteral("0")}, {QStringLiteral("k"), value.size() == 1 ? num(value[0]) : arr(value)}});
}

// Each keyframe holds its time t and start s. All but the last also carry the next key's start as
// e and easing handles i and o. The last key holds only t and s and marks where the motion ends.
// {{0,{0}},{30,{360}}} gives t 0, s [0], e [360], then t 30, s [360].
QString animated(const QList<std::pair<int, QList<double>>> &keys)
{
    QStringList frames;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        Members key{{QStringLiteral("t"), num(keys[i].first)}, {QStringLiteral("s"), arr(keys[i].second)}};
        if (i + 1 < keys.size()) {
            key << std::pair(QStringLiteral("e"), arr(keys[i + 1].second));
            key << std::pair(QStringLiteral("i"), obj({{QStringLiteral("x"), arr({0.5})}, {QStringLiteral("y"), arr({1})}}));
            key << std::pair(QStringLiteral("o"), obj({{QStringLiteral("x"), arr({0.5})}, {QStringLiteral("y"), arr({0})}}));
        }
        frames << obj(key);
    }
    return obj({{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("k"), QLatin1Char('[') + frames.join(QLatin1Char(',')) + QLatin1Char(']')}});
}

// Layer transform with anchor at 0 and scale 100%; only position is required, while rotation and
// opacity default to static 0 and 100.
QString transform(const QString &position, const QString &rotation = fixed({0}), const QString &opacity = fixed({100}))
{
    return obj({{QStringLiteral("o"), opacity}, {QStringLiteral("r"), rotation}, {QStringLiteral("p"), position},
                {QStringLiteral("a"), fixed({0, 0, 0})}, {QStringLiteral("s"), fixed({100, 100, 100})}});
}

// Every shape group closes its item list with its own "tr" transform, left at identity here.
QString groupTransform()
{
    return obj({{QStringLiteral("ty"), str(QStringLiteral("tr"))}, {QStringLiteral("p"), fixed({0, 0})}, {QStringLiteral("a"), fixed({0, 0})},
                {QStringLiteral("s"), fixed({100, 100})}, {QStringLiteral("r"), fixed({0})}, {QStringLiteral("o"), fixed({100})}});
}

// The colour goes out as red, green and blue in 0 to 1 plus a fixed alpha of 1, so the QColor's
// own alpha is not used.
QString fill(const QColor &c)
{
    return obj({{QStringLiteral("ty"), str(QStringLiteral("fl"))}, {QStringLiteral("c"), fixed({c.redF(), c.greenF(), c.blueF(), 1})},
                {QStringLiteral("o"), fixed({100})}, {QStringLiteral("r"), QStringLiteral("1")}});
}

QString shapeGroup(const QString &shape, const QColor &colour)
{
    // Item order is shape, then fill, then the group transform last.
    return obj({{QStringLiteral("ty"), str(QStringLiteral("gr"))},
                {QStringLiteral("it"), QLatin1Char('[') + QStringList{shape, fill(colour), groupTransform()}.join(QLatin1Char(',')) + QLatin1Char(']')}});
}

QString ellipse(double x, double y, double w, double h)
{
    // Ellipse centred at x, y with size w by h, in layer coordinates.
    return obj({{QStringLiteral("ty"), str(QStringLiteral("el"))}, {QStringLiteral("d"), QStringLiteral("1")},
                {QStringLiteral("p"), fixed({x, y})}, {QStringLiteral("s"), fixed({w, h})}});
}

QString rect(double x, double y, double w, double h, double r)
{
    return obj({{QStringLiteral("ty"), str(QStringLiteral("rc"))}, {QStringLiteral("d"), QStringLiteral("1")},
                {QStringLiteral("p"), fixed({x, y})}, {QStringLiteral("s"), fixed({w, h})}, {QStringLiteral("r"), fixed({r})}});
}

QString layer(int index, const QString &name, const QString &ks, const QStringList &shapes, int frames)
{
    // Shape layer (ty 4) visible from frame 0 to FRAMES and starting at time 0.
    return obj({{QStringLiteral("ddd"), QStringLiteral("0")}, {QStringLiteral("ind"), num(index)}, {QStringLiteral("ty"), QStringLiteral("4")},
                {QStringLiteral("nm"), str(name)}, {QStringLiteral("sr"), QStringLiteral("1")}, {QStringLiteral("ks"), ks},
                {QStringLiteral("ao"), QStringLiteral("0")},
                {QStringLiteral("shapes"), QLatin1Char('[') + shapes.join(QLatin1Char(',')) + QLatin1Char(']')},
                {QStringLiteral("ip"), QStringLiteral("0")}, {QStringLiteral("op"), num(frames)}, {QStringLiteral("st"), QStringLiteral("0")},
                {QStringLiteral("bm"), QStringLiteral("0")}});
}

void writeLottie(const QString &name, int w, int h, int frames, const QStringList &layers)
{
    // At 30 frames per second, FRAMES sets the length: 30 frames make one second, 90 make three.
    const QString root = obj({{QStringLiteral("v"), str(QStringLiteral("5.7.4"))}, {QStringLiteral("fr"), QStringLiteral("30")},
                              {QStringLiteral("ip"), QStringLiteral("0")}, {QStringLiteral("op"), num(frames)}, {QStringLiteral("w"), num(w)},
                              {QStringLiteral("h"), num(h)}, {QStringLiteral("nm"), str(name)}, {QStringLiteral("ddd"), QStringLiteral("0")},
                              {QStringLiteral("assets"), QStringLiteral("[]")},
                              {QStringLiteral("layers"), QLatin1Char('[') + layers.join(QLatin1Char(',')) + QLatin1Char(']')}});
    QFile file(QDir(out).filePath(name));
    // Failing to open or write stops the run, as save does for pictures.
    if (!file.open(QIODevice::WriteOnly) || file.write(root.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(name));
}

void loadingAnimation()
{
    // Eight dots on a ring, the ring turning once a second.
    const int frames = 30;
    QStringList shapes;
    for (int i = 0; i < 8; ++i) {
        // Dot i sits at 45 degrees times i on a 60 radius ring; size grows from 14 to 31.5 and
        // colour lightens up to lighter(184).
        const double a = i * M_PI / 4;
        const QColor c = QColor(0x3a, 0x6f, 0xd8).lighter(100 + i * 12);
        shapes << shapeGroup(ellipse(60 * std::cos(a), 60 * std::sin(a), 14 + i * 2.5, 14 + i * 2.5), c);
    }
    // The ring's centre is placed at the middle of the 200x200 canvas; rotation goes 0 to 360 over
    // 30 frames, so frame 30 matches frame 0.
    const QString ks = transform(fixed({100, 100, 0}), animated({{0, {0}}, {frames, {360}}}));
    writeLottie(QStringLiteral("loading.json"), 200, 200, frames, {layer(1, QStringLiteral("ring"), ks, shapes, frames)});
}

void printingAnimation()
{
    // A printer with a sheet sliding out of it.
    const int frames = 90;
    const QStringList printer{
        shapeGroup(rect(0, 0, 260, 110, 18), QColor(0x9c, 0xa3, 0xaf)),
        shapeGroup(rect(0, -70, 180, 40, 8), QColor(0xd1, 0xd5, 0xdb)),
        shapeGroup(rect(0, 30, 200, 12, 6), QColor(0x1f, 0x29, 0x37)),
        shapeGroup(ellipse(95, -25, 14, 14), QColor(0x34, 0xd3, 0x99)),
    };
    const QStringList sheet{shapeGroup(rect(0, 0, 160, 150, 4), QColor(Qt::white)),
                            shapeGroup(rect(-30, -20, 70, 60, 2), QColor(0xf3, 0xdc, 0x9a)),
                            shapeGroup(rect(50, 45, 36, 36, 2), QColor(0x11, 0x11, 0x11))};
    // The sheet slides from y 150 to 290 over frames 0 to 60 and then holds. Opacity stays at 100
    // until frame 70, then fades to 0 by frame 90.
    const QString sheetKs = transform(animated({{0, {200, 150, 0}}, {60, {200, 290, 0}}, {frames, {200, 290, 0}}}), fixed({0}),
                                      animated({{0, {100}}, {70, {100}}, {frames, {0}}}));
    // The printer stays at (200, 150), the sheet's starting point, so the sheet starts hidden
    // behind the printer.
    const QString printerKs = transform(fixed({200, 150, 0}));
    // Layers are drawn last first: the printer covers the sheet's top.
    writeLottie(QStringLiteral("printing.json"), 400, 400, frames,
                {layer(1, QStringLiteral("printer"), printerKs, printer, frames), layer(2, QStringLiteral("sheet"), sheetKs, sheet, frames)});
}
}

int main(int argc, char *argv[])
{
    // A QGuiApplication comes first because homeFrames draws text, which needs the GUI font
    // system.
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3)
        qFatal("usage: make-assets OUTDIR FRAMESDIR");
    // Set before any save or writeLottie call, which all resolve names against it.
    out = args.at(1);
    // mkpath also creates missing parent directories and accepts ones that already exist.
    QDir().mkpath(out);
    QDir().mkpath(args.at(2));
    save(genderPicture(true), QStringLiteral("male.png"));
    save(genderPicture(false), QStringLiteral("female.png"));
    for (int i = 1; i <= 6; ++i)
        save(outfitPicture(i), QStringLiteral("%1.png").arg(i));
    save(framePicture(), QStringLiteral("frame.png"));
    save(controlPicture(true), QStringLiteral("done.png"));
    save(controlPicture(false), QStringLiteral("close.png"));
    loadingAnimation();
    printingAnimation();
    homeFrames(args.at(2));
    return 0;
}
