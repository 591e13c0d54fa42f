// Reducing a 32-bit picture to 256 colours. A picture with few enough colours keeps them
// exactly; any other is quantized by a self-organising network in the manner of NeuQuant
// (A. Dekker, 1994): a one-dimensional chain of neurons, each a colour, pulled toward sampled
// pixels together with its neighbours in the chain, with a frequency bias so that every neuron
// comes to stand for a share of the picture. Learning rate and neighbourhood both shrink as the
// samples go by; all arithmetic is fixed point, so the result is the same on every machine.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "image/convert.h"

namespace {

constexpr int32_t kCycles = 100;       // learning rate and radius shrink this many times
constexpr int32_t kNetBiasShift = 4;   // neuron colours carry four fraction bits
constexpr int32_t kIntBiasShift = 16;  // frequencies and biases are 16.16
constexpr int32_t kIntBias = 1 << kIntBiasShift;
constexpr int32_t kGammaShift = 10;  // bias gain: gamma = 1024
constexpr int32_t kBetaShift = 10;   // frequency gain: beta = 1/1024
constexpr int32_t kBeta = kIntBias >> kBetaShift;
constexpr int32_t kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
constexpr int32_t kRadiusBiasShift = 6;  // the radius carries six fraction bits
constexpr int32_t kRadiusBias = 1 << kRadiusBiasShift;
constexpr int32_t kRadiusDecrement = 30;  // the radius loses 1/30 each cycle
constexpr int32_t kAlphaBiasShift = 10;   // the learning rate carries ten fraction bits
constexpr int32_t kInitAlpha = 1 << kAlphaBiasShift;
constexpr int32_t kRadBiasShift = 8;
constexpr int32_t kRadBias = 1 << kRadBiasShift;
constexpr int32_t kAlphaRadBias = 1 << (kAlphaBiasShift + kRadBiasShift);
constexpr int32_t kSampleFactor = 30;
// Samples are taken a prime number of pixels apart, so the walk visits the whole picture
// rather than a few columns of it.
constexpr int32_t kPrimes[4] = {499, 491, 487, 503};

struct Network {
  int32_t size;            // neurons, at most 256
  int32_t colour[256][3];  // blue, green, red with kNetBiasShift fraction bits
  int32_t bias[256];
  int32_t freq[256];
  int32_t radPower[33];  // neighbour pull by distance for the current radius
};

void InitNetwork(Network& n, int32_t size) {
  n.size = size;
  for (int32_t i = 0; i < size; i++) {
    // Start as a grey ramp from black to white.
    int32_t v = (i << (kNetBiasShift + 8)) / size;
    n.colour[i][0] = n.colour[i][1] = n.colour[i][2] = v;
    n.freq[i] = kIntBias / size;
    n.bias[i] = 0;
  }
}

void SetRadPower(Network& n, int32_t rad, int32_t alpha) {
  for (int32_t i = 0; i < rad; i++)
    n.radPower[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
}

// The neuron nearest to the colour, judged with each neuron's bias so that rarely winning
// neurons get a chance; also updates every neuron's frequency and bias.
int32_t Contest(Network& n, int32_t b, int32_t g, int32_t r) {
  int32_t bestDist = 0x7FFFFFFF, bestBiasDist = 0x7FFFFFFF, bestPos = 0, bestBiasPos = 0;
  for (int32_t i = 0; i < n.size; i++) {
    int32_t dist = abs(n.colour[i][0] - b) + abs(n.colour[i][1] - g) + abs(n.colour[i][2] - r);
    if (dist < bestDist) {
      bestDist = dist;
      bestPos = i;
    }
    int32_t biasDist = dist - (n.bias[i] >> (kIntBiasShift - kNetBiasShift));
    if (biasDist < bestBiasDist) {
      bestBiasDist = biasDist;
      bestBiasPos = i;
    }
    int32_t betaFreq = n.freq[i] >> kBetaShift;
    n.freq[i] -= betaFreq;
    n.bias[i] += betaFreq << kGammaShift;
  }
  n.freq[bestPos] += kBeta;
  n.bias[bestPos] -= kBetaGamma;
  return bestBiasPos;
}

void Pull(int32_t* c, int32_t amount, int32_t scale, int32_t b, int32_t g, int32_t r) {
  c[0] -= (amount * (c[0] - b)) / scale;
  c[1] -= (amount * (c[1] - g)) / scale;
  c[2] -= (amount * (c[2] - r)) / scale;
}

void PullNeighbours(Network& n, int32_t rad, int32_t centre, int32_t b, int32_t g, int32_t r) {
  int32_t lo = centre - rad > -1 ? centre - rad : -1;
  int32_t hi = centre + rad < n.size ? centre + rad : n.size;
  int32_t up = centre + 1, down = centre - 1, m = 1;
  while (up < hi || down > lo) {
    int32_t amount = n.radPower[m++];
    if (up < hi) Pull(n.colour[up++], amount, kAlphaRadBias, b, g, r);
    if (down > lo) Pull(n.colour[down--], amount, kAlphaRadBias, b, g, r);
  }
}

// `samples` holds `count` pixels of blue, green, red.
void Learn(Network& n, const uint8_t* samples, int32_t count, int32_t sampleFactor) {
  if (count <= 0) return;
  if (count < kPrimes[3]) sampleFactor = 1;  // a small picture: learn from every pixel
  int32_t alphaDecrement = 30 + (sampleFactor - 1) / 3;
  int32_t samplePixels = count / sampleFactor;
  int32_t delta = samplePixels / kCycles > 0 ? samplePixels / kCycles : 1;
  int32_t alpha = kInitAlpha;
  int32_t radius = (n.size >> 3) * kRadiusBias;
  int32_t rad = radius >> kRadiusBiasShift;
  if (rad <= 1) rad = 0;
  SetRadPower(n, rad, alpha);

  int32_t step = kPrimes[3];
  for (int32_t k = 0; k < 3; k++)
    if (count % kPrimes[k] != 0) {
      step = kPrimes[k];
      break;
    }
  int64_t pos = 0;
  for (int32_t i = 0; i < samplePixels; i++) {
    const uint8_t* p = samples + pos * 3;
    int32_t b = p[0] << kNetBiasShift, g = p[1] << kNetBiasShift, r = p[2] << kNetBiasShift;
    int32_t winner = Contest(n, b, g, r);
    Pull(n.colour[winner], alpha, kInitAlpha, b, g, r);
    if (rad) PullNeighbours(n, rad, winner, b, g, r);
    pos = (pos + step) % count;
    if ((i + 1) % delta == 0) {
      alpha -= alpha / alphaDecrement;
      radius -= radius / kRadiusDecrement;
      rad = radius >> kRadiusBiasShift;
      if (rad <= 1) rad = 0;
      SetRadPower(n, rad, alpha);
    }
  }
  for (int32_t i = 0; i < n.size; i++)
    for (int32_t c = 0; c < 3; c++) {
      int32_t v = (n.colour[i][c] + (1 << (kNetBiasShift - 1))) >> kNetBiasShift;
      n.colour[i][c] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
}

int32_t Nearest(const Network& n, int32_t b, int32_t g, int32_t r) {
  int32_t best = 0, bestDist = 0x7FFFFFFF;
  for (int32_t i = 0; i < n.size; i++) {
    int32_t dist = abs(n.colour[i][0] - b) + abs(n.colour[i][1] - g) + abs(n.colour[i][2] - r);
    if (dist < bestDist) {
      bestDist = dist;
      best = i;
    }
  }
  return best;
}

uint32_t ColourKey(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

}  // namespace

Surface* QuantizeSurface(const Surface* source, int32_t withAlpha) {
  if (!source || source->type != Bgra32) {
    g_imageError = 2;
    return nullptr;
  }
  Surface* out = CreateSurface(Indexed8, source->width, source->height);
  if (!out) return nullptr;
  uint8_t* palette = out->pixels - 1024;
  memset(palette, 255, 1024);
  const int32_t first = withAlpha ? 1 : 0;  // entry 0 stands for the see-through pixels
  const size_t capacity = size_t(256 - first);
  const size_t count = size_t(source->width) * size_t(source->height);
  const uint8_t* px = source->pixels;
  auto passedOver = [&](size_t i) { return withAlpha && px[i * 4 + 3] < 128; };

  // Few enough colours: they become the palette in the order they are first seen.
  std::unordered_map<uint32_t, uint8_t> seen;
  bool fits = true;
  for (size_t i = 0; i < count && fits; i++) {
    if (passedOver(i)) continue;
    uint32_t key = ColourKey(px + i * 4);
    if (seen.count(key)) continue;
    if (seen.size() == capacity) {
      fits = false;
      break;
    }
    uint8_t index = uint8_t(first + seen.size());
    seen.emplace(key, index);
    memcpy(palette + index * 4, px + i * 4, 3);
  }
  if (fits) {
    for (size_t i = 0; i < count; i++)
      out->pixels[i] = passedOver(i) ? 0 : seen[ColourKey(px + i * 4)];
    return out;
  }

  std::vector<uint8_t> samples;
  samples.reserve(count * 3);
  for (size_t i = 0; i < count; i++)
    if (!passedOver(i)) samples.insert(samples.end(), px + i * 4, px + i * 4 + 3);
  Network* net = static_cast<Network*>(malloc(sizeof(Network)));
  if (!net) {
    FreeSurface(out);
    g_imageError = 1;
    return nullptr;
  }
  InitNetwork(*net, int32_t(capacity));
  int32_t sampleCount = samples.size() / 3 > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(samples.size() / 3);
  Learn(*net, samples.data(), sampleCount, kSampleFactor);
  for (int32_t i = 0; i < net->size; i++) {
    uint8_t* entry = palette + (first + i) * 4;
    entry[0] = uint8_t(net->colour[i][0]);
    entry[1] = uint8_t(net->colour[i][1]);
    entry[2] = uint8_t(net->colour[i][2]);
    entry[3] = 255;
  }
  // Nearby pixels often repeat a colour: remember the last answer for each of a few colours.
  std::unordered_map<uint32_t, uint8_t> cache;
  for (size_t i = 0; i < count; i++) {
    if (passedOver(i)) {
      out->pixels[i] = 0;
      continue;
    }
    const uint8_t* p = px + i * 4;
    uint32_t key = ColourKey(p);
    auto hit = cache.find(key);
    if (hit == cache.end()) {
      if (cache.size() > 65536) cache.clear();
      hit = cache.emplace(key, uint8_t(first + Nearest(*net, p[0], p[1], p[2]))).first;
    }
    out->pixels[i] = hit->second;
  }
  free(net);
  return out;
}
