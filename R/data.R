# The bundled data set `uptake` (documented in man/uptake.Rd) is R's
# datasets::CO2 as a plain data frame: the ordered plant factor becomes an
# unordered one and the grouped-data attributes are dropped. It was made by
#
#   d <- as.data.frame(datasets::CO2)
#   uptake <- data.frame(plant = factor(as.character(d$Plant),
#                                       levels = levels(d$Plant)),
#                        type = d$Type, treatment = d$Treatment,
#                        conc = d$conc, uptake = d$uptake)
#   save(uptake, file = "data/uptake.rda", compress = "xz", version = 2)
