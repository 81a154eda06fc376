// The inspector's pictures of the weights: the whole 156 x 156 matrix as a heat map, its
// colour scale, and the 156 weights into one neuron laid out as the 12 x 13 grid. Each is
// drawn from the weights into one image, never from a widget per weight.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "engine/network.h"
#include "ui/zoom.h"

namespace mnemora::ui {

/// The colour of a weight on the diverging scale: blue at -1, white at 0, red at +1, linear
/// in between; weights beyond the ends take the end's colour.
QColor WeightColour(float weight);

/// The weight matrix as a heat map, row i the weights into neuron i, column j those from
/// neuron j, in the largest square the widget holds (two pixels a weight where it can, at least
/// one). Pointing at a row (or clicking it) reports that neuron.
class WeightMap : public QWidget, public Zoomable {
    Q_OBJECT
  public:
    /// Pixels a weight takes each way where there is room.
    static constexpr int Scale = 2;

    explicit WeightMap(QWidget* parent);
    ~WeightMap() override;

    /// Draws the weights of `net` afresh when they differ from the ones drawn; returns whether
    /// they did. Reads net.Weights only.
    bool ShowWeights(const Network& net);

    QSize sizeHint() const override;
    /// At least a pixel a weight times the zoom.
    void Zoomed(int percent) override;

  signals:
    /// The pointer is over row `neuron`, or the row was clicked.
    void Pointed(int neuron);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Point(const QPointF& position);
    QRect Square() const;

    QImage image_;
    std::unique_ptr<decltype(Network::Weights)> drawn_;
};

/// The colour scale of the weight pictures: a vertical bar from +1 (red, at the top) through 0
/// (white) to -1 (blue), labelled.
class WeightScale : public QWidget, public Zoomable {
  public:
    explicit WeightScale(QWidget* parent);
    QSize sizeHint() const override;
    void Zoomed(int percent) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The 156 weights into one neuron, Weights(k, j) drawn at cell j of the 12 x 13 grid, with the
/// neuron's own cell outlined. Empty until a neuron is shown.
class NeuronWeights : public QWidget, public Zoomable {
  public:
    /// Pixels a cell takes each way, at 100 %.
    static constexpr int Scale = 12;

    explicit NeuronWeights(QWidget* parent);

    /// Draws the weights into neuron `k` (0 to 155) of `net`. Reads net.Weights only.
    void ShowNeuron(const Network& net, int k);
    /// The neuron shown, or -1.
    int Neuron() const { return neuron_; }

    QSize sizeHint() const override;
    /// Cells of Scale pixels times the zoom.
    void Zoomed(int percent) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
    int neuron_ = -1;
    int scale_ = Scale;
};

}  // namespace mnemora::ui
