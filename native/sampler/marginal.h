/*
 *  marginal: each observation's log-likelihood on the linear predictor, with
 *  the latent variables of its family integrated out, and its first two
 *  derivatives there. The fast engine's marginal move (engine.cpp) uses them
 *  where the augmented sweep is slow: where a binomial proportion is near 0
 *  or 1 the latent variables pin eta far more tightly than the data do, so
 *  sweeps that condition on them take many steps to cross the posterior.
 *  Private to native/sampler.
 */
#ifndef MONOFIT_SAMPLER_MARGINAL_H
#define MONOFIT_SAMPLER_MARGINAL_H

#include "sampler/family.h"

/* true for the families whose latent step the marginal move complements
 * (probit, logit, negbin) */
bool marginal_family(const FamilyData &f);

/* At eta (without the offset, which is added here), observation i's
 * log-likelihood less terms free of eta (ll), its derivative in eta (d1) and
 * minus its second derivative (d2 > 0: all three families are log-concave
 * in eta). */
void marginal_point(const FamilyData &f, int i, double eta, double *ll,
                    double *d1, double *d2);

#endif
