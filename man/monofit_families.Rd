\name{monofit_families}
\alias{monofit_families}
\alias{student}
\alias{negbin}
\alias{print.monofit_family}
\title{Response families: Student-t errors, binary and binomial outcomes, counts}
\description{
\code{monofit(..., family = )} fits the same shape-constrained terms (with
their exact zeros and probabilities of being flat) to responses that are
not Gaussian. The terms and covariates make the linear predictor
\eqn{\eta = \alpha + \sum_k f_k(x_k) + \dots}, and the family says how the
response depends on it:
\describe{
  \item{\code{gaussian()}}{(the default) \eqn{y \sim N(\eta, \sigma^2)}.}
  \item{\code{student(df = NULL, df_prior = c(2, 0.1))}}{\eqn{y = \eta +
    \sigma t_\nu}: Student-t errors, for data with outliers. With
    \code{df = NULL} the degrees of freedom \eqn{\nu} are sampled under a
    Gamma(\code{df_prior[1]}, rate \code{df_prior[2]}) prior (mean 20 by
    default); a number fixes them.}
  \item{\code{binomial(link = "logit")} or \code{binomial(link = "probit")}}{
    successes out of trials with success probability
    \eqn{\mathrm{logit}^{-1}(\eta)}{plogis(eta)} or \eqn{\Phi(\eta)}. The
    response is a 0/1 (or logical) vector, \code{cbind(successes,
    failures)}, or proportions with \code{weights =} the trials, as for
    \code{\link[stats]{glm}}.}
  \item{\code{negbin(size)}}{counts \eqn{y} with mean \eqn{\mu =
    e^\eta}{mu = exp(eta)} and variance \eqn{\mu + \mu^2/r}{mu + mu^2 / r},
    \eqn{r} = \code{size} a whole number (fixed).}
}
}
\usage{
student(df = NULL, df_prior = c(2, 0.1))
negbin(size)
}
\arguments{
  \item{df}{the Student-t degrees of freedom, or \code{NULL} to sample them.}
  \item{df_prior}{shape and rate of the gamma prior of sampled \code{df}.}
  \item{size}{the negative binomial's size \eqn{r}, a whole number
    \eqn{\ge 1}; large sizes come close to the Poisson, but each sweep
    draws \eqn{y_i + r} Polya-Gamma variates for count \eqn{y_i}, so the
    time per sweep grows with the size (and with the counts).}
}
\details{
Every family is sampled by the fast engine (\code{method = "exact"} fits
Gaussian responses only). Each sweep first draws a latent variable per
observation given the current \eqn{\eta}; the rest of the sweep is the
Gaussian one, on a working response and working weights:
\describe{
  \item{Student-t}{a precision \eqn{\lambda_i \sim
    \mathrm{Gamma}((\nu + 1)/2,\ \mathrm{rate}\ (\nu + r_i^2/\sigma^2)/2)}{lambda_i
    ~ Gamma((nu + 1)/2, rate (nu + r_i^2 / sigma^2) / 2)} (\eqn{r_i} the
    residual), the observation's weight in the sweep: an outlier gets a
    small one. The fit keeps each observation's posterior mean precision
    as \code{fit$precision}; values far below 1 mark the outliers. A sampled \eqn{\nu} is updated by one slice-sampling step on
    \eqn{\log \nu}{log nu} given the precisions (its conditional is
    log-concave).}
  \item{probit}{one latent \eqn{N(\eta_i, 1)} per trial, positive for a
    success and negative for a failure, drawn by the library's truncated
    normal; the sweep takes their mean with weight the number of trials,
    and \eqn{\sigma^2 = 1}.}
  \item{logit, negbin}{Polya-Gamma augmentation: \eqn{\omega_i \sim
    PG(b_i, \eta_i)}{omega_i ~ PG(b_i, eta_i)} with \eqn{b_i} the trials
    (logit) or \eqn{y_i + r} (negbin), then working response
    \eqn{\kappa_i / \omega_i} with \eqn{\kappa_i = y_i - b_i / 2} and weight
    \eqn{\omega_i}, \eqn{\sigma^2 = 1}. Both augmentations are exact. The
    Polya-Gamma draws are the library's own (exact, by an alternating
    series); \eqn{PG(b, \cdot)} is drawn as \eqn{b} draws of
    \eqn{PG(1, \cdot)}, so a sweep costs time in proportion to the total
    trials (or counts plus sizes).}
}
For counts the negative binomial is the family on offer rather than the
Poisson: with a logit link on its odds it is exactly a Polya-Gamma
mixture of normals, as the Poisson is not, and it allows for the extra
spread real counts mostly have.

Gaussian and Student-t responses are standardised as in
\code{\link{monofit}}. Binomial and count responses reach the sampler as
they are, so the priors of \code{\link{monofit_prior}} (the intercept's,
and the terms' slab variance) act on the link scale: log-odds, probit
units or log counts. An offset in the formula joins \eqn{\eta}.

The methods work on either scale. \code{predict(fit, newdata, type =
"link")} (the default, as for \code{predict.glm}) gives the posterior mean
of \eqn{\eta}, \code{type = "response"} that of the mean response; with
\code{interval = "credible"} either gives the bounds of the posterior
draws on its scale (on the response scale the link's bounds mapped through
the inverse link). \code{fitted()} is on the response scale.
\code{residuals(fit, type)} gives glm's \code{"response"},
\code{"working"}, \code{"pearson"} and \code{"deviance"} residuals at the
fitted mean. \code{logLik()} and \code{\link{DIC}} use the family's own
likelihood (binomial coefficients included), as does the pointwise
log-likelihood of \code{log_lik()}. \code{summary()} states the family and
link and, for Student-t, reports \eqn{\sigma} and a sampled \eqn{\nu};
\code{plot()} draws a single curve on the response scale with the data (for
binomial data the observed proportion at each \code{x}, its point sized by
its trials).
}
\value{\code{student()} and \code{negbin()} return family objects (class
\code{"monofit_family"}, a \code{"family"}) to pass as \code{family =}.}
\references{
Polson, N. G., Scott, J. G. and Windle, J. (2013). Bayesian inference for
logistic models using Polya-Gamma latent variables. \emph{Journal of the
American Statistical Association} 108, 1339--1349.

Albert, J. H. and Chib, S. (1993). Bayesian analysis of binary and
polychotomous response data. \emph{Journal of the American Statistical
Association} 88, 669--679.

Neal, R. M. (2003). Slice sampling. \emph{Annals of Statistics} 31,
705--767.
}
\seealso{\code{\link{monofit}}, \code{\link[stats]{family}}}
\examples{
# Oesophageal cancer cases and controls (datasets::esoph) by alcohol
# consumption, in g/day at the middle of each group: the odds of being a
# case rise with the dose.
d <- esoph
d$alcohol <- c(20, 60, 100, 140)[as.integer(d$alcgp)]
fit <- monofit(cbind(ncases, ncontrols) ~ alcohol, data = d,
               family = binomial(), iter = 1000, seed = 1, progress = FALSE)
fit
predict(fit, data.frame(alcohol = c(20, 80, 140)), type = "response",
        interval = "credible")
plot(fit)

# outliers: Student-t errors with sampled degrees of freedom
set.seed(2)
x <- runif(80)
y <- 2 * x + rnorm(80, sd = 0.2)
y[1:4] <- y[1:4] + 3
fit_t <- monofit(y ~ x, family = student(), iter = 1000, seed = 1,
                 progress = FALSE)
summary(fit_t)$parameters
order(fit_t$precision)[1:4]  # the four shifted points

# counts
n <- rnbinom(80, size = 2, mu = exp(1 + 2 * x))
fit_n <- monofit(n ~ x, family = negbin(2), iter = 1000, seed = 1,
                 progress = FALSE)
head(residuals(fit_n, "pearson"))
}
\keyword{regression}
\keyword{models}
