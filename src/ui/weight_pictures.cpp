#include "weight_pictures.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace mnemora::ui {
namespace {

int Channel(float fraction) {
    return static_cast<int>(std::lround(255.0f * fraction));
}

}  // namespace

QColor WeightColour(float weight) {
    const float t = std::clamp(weight, -1.0f, 1.0f);
    if (t >= 0.0f) {
        const int c = Channel(1.0f - t);
        return QColor(255, c, c);
    }
    const int c = Channel(1.0f + t);
    return QColor(c, c, 255);
}

WeightMap::WeightMap(QWidget* parent)
    : QWidget(parent), image_(NeuronCount, NeuronCount, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    setMouseTracking(true);
    // At least a pixel a weight, two where there is room; always square.
    setMinimumSize(NeuronCount, NeuronCount);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::CrossCursor);
}

void WeightMap::Zoomed(int percent) {
    setMinimumSize(ZoomedPixels(NeuronCount, percent), ZoomedPixels(NeuronCount, percent));
}

void WeightMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No wider than tall: the colour scale stands right beside the square.
    if (maximumWidth() != std::max(minimumWidth(), height())) {
        setMaximumWidth(std::max(minimumWidth(), height()));
    }
}

QRect WeightMap::Square() const {
    const int side = std::max(1, std::min(width(), height()));
    return QRect(0, 0, side, side);
}

WeightMap::~WeightMap() = default;

bool WeightMap::ShowWeights(const Network& net) {
    if (drawn_ && std::memcmp(drawn_.get(), &net.Weights, sizeof net.Weights) == 0) {
        return false;
    }
    if (!drawn_) {
        drawn_ = std::make_unique<decltype(Network::Weights)>();
    }
    *drawn_ = net.Weights;
    for (int i = 0; i < NeuronCount; ++i) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(i));
        for (int j = 0; j < NeuronCount; ++j) {
            line[j] = WeightColour(net.Weights[i][j]).rgb();
        }
    }
    update();
    return true;
}

QSize WeightMap::sizeHint() const {
    return QSize(NeuronCount * Scale, NeuronCount * Scale);
}

void WeightMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(Square(), image_);
}

void WeightMap::Point(const QPointF& position) {
    const QRect square = Square();
    const int row = static_cast<int>(position.y() * NeuronCount / square.height());
    if (row >= 0 && row < NeuronCount && position.x() >= 0 && position.x() < square.width()) {
        emit Pointed(row);
    }
}

void WeightMap::mouseMoveEvent(QMouseEvent* event) {
    Point(event->position());
}

void WeightMap::mousePressEvent(QMouseEvent* event) {
    Point(event->position());
}

WeightScale::WeightScale(QWidget* parent) : QWidget(parent) {
    // As tall as the map beside it.
    setFixedWidth(sizeHint().width());
    setMinimumHeight(NeuronCount);
}

QSize WeightScale::sizeHint() const {
    return QSize(ZoomedPixels(56, ZoomOf(this)), NeuronCount * WeightMap::Scale);
}

void WeightScale::Zoomed(int percent) {
    setFixedWidth(ZoomedPixels(56, percent));
    setMinimumHeight(ZoomedPixels(NeuronCount, percent));
}

void WeightScale::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int bar = 14;
    const int top = painter.fontMetrics().height() / 2;
    const int bottom = height() - top;
    for (int y = top; y < bottom; ++y) {
        const float w =
            1.0f - 2.0f * static_cast<float>(y - top) / static_cast<float>(bottom - top - 1);
        painter.setPen(WeightColour(w));
        painter.drawLine(0, y, bar - 1, y);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(0, top, bar - 1, bottom - top - 1);
    const int x = bar + 4;
    const int ascent = painter.fontMetrics().ascent();
    painter.drawText(x, top + ascent / 2, QStringLiteral("+1"));
    painter.drawText(x, (top + bottom) / 2 + ascent / 2, QStringLiteral("0"));
    painter.drawText(x, bottom + ascent / 2 - 1, QStringLiteral("\u22121"));
}

NeuronWeights::NeuronWeights(QWidget* parent)
    : QWidget(parent), image_(GridColumns, GridRows, QImage::Format_RGB32) {
    image_.fill(palette().color(QPalette::Window));
    setFixedSize(sizeHint());
}

void NeuronWeights::ShowNeuron(const Network& net, int k) {
    if (k < 0 || k >= NeuronCount) {
        return;
    }
    neuron_ = k;
    for (int j = 0; j < NeuronCount; ++j) {
        image_.setPixel(j % GridColumns, j / GridColumns, WeightColour(net.Weights[k][j]).rgb());
    }
    update();
}

QSize NeuronWeights::sizeHint() const {
    return QSize(GridColumns * scale_ + 1, GridRows * scale_ + 1);
}

void NeuronWeights::Zoomed(int percent) {
    scale_ = ZoomedPixels(Scale, percent);
    setFixedSize(sizeHint());
    update();
}

void NeuronWeights::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, GridColumns * scale_, GridRows * scale_), image_);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(0, 0, GridColumns * scale_, GridRows * scale_);
    if (neuron_ >= 0) {
        QPen pen(Qt::black);
        pen.setWidth(2);
        painter.setPen(pen);
        painter.drawRect((neuron_ % GridColumns) * scale_ + 1, (neuron_ / GridColumns) * scale_ + 1,
                         scale_ - 2, scale_ - 2);
    }
}

}  // namespace mnemora::ui
