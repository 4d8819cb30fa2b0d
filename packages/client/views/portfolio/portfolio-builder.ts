import type { PortfolioProject, PortfolioRecord } from './portfolio-record'
import type { PortfolioForm } from './PortfolioProfileCard.vue'
import type { ProjectForm } from './PortfolioProjectModal.vue'

export const PROJECTS_PAGE_SIZE = 6
export const PROJECT_TITLE_MIN = 2
export const PROJECT_DESCRIPTION_MIN = 20

export function searchProjects(projects: readonly PortfolioProject[], query: string): PortfolioProject[] {
  const needle = query.trim().toLowerCase()
  if (!needle) return [...projects]
  return projects.filter((project) => [project.title, project.description, project.technologies.join(' ')].some((text) => text.toLowerCase().includes(needle)))
}

export function technologySuggestions(projects: readonly PortfolioProject[]): string[] {
  const all = new Set(projects.flatMap((project) => project.technologies.map((tech) => tech.trim()).filter(Boolean)))
  return [...all].sort((a, b) => a.localeCompare(b))
}

export function profileFormOf(portfolio: PortfolioRecord | undefined): PortfolioForm {
  const metadata = portfolio?.metadata
  return { title: metadata?.title ?? '', bio: metadata?.bio ?? '', email: metadata?.email ?? '', website: metadata?.website ?? '' }
}

export const hasProfile = (form: PortfolioForm) => Object.values(form).some((value) => value.trim() !== '')

export function emptyProjectForm(): ProjectForm {
  return { title: '', description: '', technologies: [], image: '', liveUrl: '', featured: false }
}

export function projectFormOf(project: PortfolioProject): ProjectForm {
  return {
    title: project.title,
    description: project.description,
    technologies: [...project.technologies],
    image: project.image ?? '',
    liveUrl: project.liveUrl ?? '',
    featured: project.featured ?? false,
  }
}

/** The technologies with `pending` added; nothing when it is blank, "duplicate" when the list has it in any case. */
export function withTechnology(technologies: readonly string[], pending: string): string[] | 'duplicate' | undefined {
  const tech = pending.trim()
  if (!tech) return undefined
  if (technologies.some((known) => known.toLowerCase() === tech.toLowerCase())) return 'duplicate'
  return [...technologies, tech]
}

/** The body of an add or update: trimmed texts, links only when given. */
export function projectBody(form: ProjectForm): Record<string, unknown> {
  const body: Record<string, unknown> = {
    title: form.title.trim(),
    description: form.description.trim(),
    technologies: form.technologies,
    featured: form.featured,
  }
  if (form.image.trim()) body.image = form.image.trim()
  if (form.liveUrl.trim()) body.liveUrl = form.liveUrl.trim()
  return body
}
