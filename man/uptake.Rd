\name{uptake}
\alias{uptake}
\docType{data}
\title{Carbon dioxide uptake of grass plants}
\description{
The CO2 uptake of 12 plants of the grass \emph{Echinochloa crus-galli}, six
from Quebec and six from Mississippi, half of each chilled overnight, measured
at seven ambient CO2 concentrations. Uptake rises steeply with concentration
and then levels off, which makes it a natural test of a monotone fit that can
be flat.
}
\usage{uptake}
\format{A data frame with 84 rows and 5 columns:
  \describe{
    \item{\code{plant}}{factor, the plant (\code{Qn1} ... \code{Mc3}).}
    \item{\code{type}}{factor, origin: \code{Quebec} or \code{Mississippi}.}
    \item{\code{treatment}}{factor, \code{nonchilled} or \code{chilled}.}
    \item{\code{conc}}{ambient CO2 concentration (mL/L).}
    \item{\code{uptake}}{CO2 uptake rate (\eqn{\mu}{u}mol/m\eqn{^2}{^2} s).}
  }}
\source{
R's \code{datasets::CO2}, as a plain data frame (the plant factor is not
ordered and the grouped-data attributes are dropped); made by the code in
\code{R/data.R}. Original study: Potvin, C., Lechowicz, M. J. and Tardif, S.
(1990) The statistical analysis of ecophysiological response curves obtained
from experiments involving repeated measures. \emph{Ecology} \bold{71},
1389--1400.
}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
summary(fit)
}
\keyword{datasets}
