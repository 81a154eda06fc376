#include "session/neuron_numbers.h"

#include "session/number_text.h"

namespace mnemora::session {

CellPlace PlaceOfNeuron(int k) {
    return {k / GridColumns, k % GridColumns};
}

int NeuronAt(int row, int column) {
    return row * GridColumns + column;
}

std::optional<int> NeuronNumbered(const std::string& text, int neurons) {
    const auto number = WholeNumber(text, FirstNumber, neurons - 1);
    if (!number) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

namespace {

std::string PlaceText(int k) {
    const CellPlace place = PlaceOfNeuron(k);
    return "row " + std::to_string(place.Row) + ", column " + std::to_string(place.Column);
}

}  // namespace

std::string NeuronCaption(int k) {
    return "neuron " + std::to_string(k) + " (" + PlaceText(k) + ")";
}

std::string CellName(int k, Colour colour) {
    return PlaceText(k) + (colour == OnColour ? ", red" : ", grey");
}

}  // namespace mnemora::session
