/*
 * Lazily creates the two shared models from installed factories and keeps them in one
 * function-local registry. setFactories must run before the first lookup, because calling an empty
 * std::function throws std::bad_function_call. After reset, the next lookup builds a fresh
 * instance.
 */
#include "models.h"

#include "image_provider.h"
#include "order_provider.h"

#include <memory>

namespace {
struct Registry {
    std::function<ImgProvider *()> imgFactory;
    std::function<OrderProvider *()> orderFactory;
    std::unique_ptr<ImgProvider> img;
    std::unique_ptr<OrderProvider> order;
};

Registry &registry()
{
    static Registry r;
    return r;
}
}

ImgProvider &Models::img()
{
    auto &r = registry();
    if (!r.img)
        r.img.reset(r.imgFactory());
    return *r.img;
}

OrderProvider &Models::order()
{
    auto &r = registry();
    if (!r.order)
        r.order.reset(r.orderFactory());
    return *r.order;
}

void Models::setFactories(std::function<ImgProvider *()> img, std::function<OrderProvider *()> order)
{
    registry().imgFactory = std::move(img);
    registry().orderFactory = std::move(order);
}

void Models::reset()
{
    registry().img.reset();
    registry().order.reset();
}
