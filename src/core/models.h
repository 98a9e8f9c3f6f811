#pragma once

#include <functional>

class ImgProvider;
class OrderProvider;

// The root's two observable models, created at their first lookup and kept for the whole
// run. A thin door: the root installs the factories, a test may install its own.
namespace Models {
ImgProvider &img();
OrderProvider &order();
void setFactories(std::function<ImgProvider *()> img, std::function<OrderProvider *()> order);
// Drops the instances (not the factories); for tests.
void reset();
}
