import { isEmailAddress } from '~/core/records/normalizers'
import { RESUME_TEMPLATES, type ResumeRecord, type ResumeTemplate } from './resume-record'

export interface ExperienceForm {
  title: string
  company: string
  location: string
  startDate: string
  endDate: string
  current: boolean
  description: string
}

export interface EducationForm {
  degree: string
  school: string
  location: string
  graduationDate: string
  gpa: string
}

export interface ProjectForm {
  name: string
  description: string
  technologies: string[]
  url: string
}

/** A gaming value is a list once read from a resume and text while the user types it. */
export type GamingValue = string[] | string

export interface GamingForm {
  roles: GamingValue
  genres: GamingValue
  achievements: GamingValue
}

export interface PersonalForm {
  name: string
  email: string
  phone: string
  location: string
  summary: string
  linkedIn: string
  portfolio: string
}

export interface ResumeForm extends PersonalForm {
  template: ResumeTemplate
  experience: ExperienceForm[]
  education: EducationForm[]
  skills: string[]
  projects: ProjectForm[]
  gaming: GamingForm
}

export const RESUME_TABS = ['personal', 'experience', 'education', 'skills', 'projects', 'gaming'] as const
export type ResumeTab = (typeof RESUME_TABS)[number]

export function emptyResumeForm(): ResumeForm {
  return {
    name: '',
    email: '',
    phone: '',
    location: '',
    summary: '',
    linkedIn: '',
    portfolio: '',
    template: 'modern',
    experience: [],
    education: [],
    skills: [],
    projects: [],
    gaming: { roles: [], genres: [], achievements: [] },
  }
}

export function emptyExperience(): ExperienceForm {
  return { title: '', company: '', location: '', startDate: '', endDate: '', current: false, description: '' }
}

export function emptyEducation(): EducationForm {
  return { degree: '', school: '', location: '', graduationDate: '', gpa: '' }
}

export function emptyProject(): ProjectForm {
  return { name: '', description: '', technologies: [], url: '' }
}

function pieces(text: string | undefined, separator: string): string[] {
  return (text ?? '')
    .split(separator)
    .map((piece) => piece.trim())
    .filter((piece) => piece.length > 0)
}

/** The editor's form filled from a resume record. */
export function formFromResume(resume: ResumeRecord): ResumeForm {
  const person = resume.personalInfo ?? {}
  return {
    name: person.name ?? '',
    email: person.email ?? '',
    phone: person.phone ?? '',
    location: person.location ?? '',
    linkedIn: person.linkedIn ?? '',
    portfolio: person.portfolio ?? '',
    summary: resume.summary ?? '',
    template: RESUME_TEMPLATES.includes(resume.template) ? resume.template : 'modern',
    experience: resume.experience.map((item) => ({
      title: item.title,
      company: item.company,
      location: item.location ?? '',
      startDate: item.startDate,
      endDate: item.endDate ?? '',
      current: !item.endDate,
      description: item.description ?? '',
    })),
    education: resume.education.map((item) => ({
      degree: item.degree,
      school: item.school,
      location: '',
      graduationDate: item.year,
      gpa: item.gpa ?? '',
    })),
    skills: [...(resume.skills?.technical ?? []), ...(resume.skills?.soft ?? [])],
    projects: resume.projects.map((project) => ({
      name: project.title,
      description: project.description,
      technologies: [...project.technologies],
      url: project.link ?? '',
    })),
    gaming: {
      roles: pieces(resume.gamingExperience?.gameEngines, ','),
      genres: pieces(resume.gamingExperience?.genres, ','),
      achievements: pieces(resume.gamingExperience?.shippedTitles, ';'),
    },
  }
}

/** A gaming value as a list: typed text is split at commas. */
export function gamingList(value: GamingValue): string[] {
  return Array.isArray(value) ? value.map((item) => item.trim()).filter((item) => item.length > 0) : pieces(value, ',')
}

export function gamingText(value: GamingValue): string {
  return Array.isArray(value) ? value.join(', ') : value
}

function nonEmpty(entries: Record<string, string | undefined>): Record<string, string> {
  return Object.fromEntries(Object.entries(entries).filter((entry): entry is [string, string] => !!entry[1]))
}

/** The partial record a save sends: only the parts that have content. */
export function updateBodyFromForm(form: ResumeForm): Record<string, unknown> {
  const body: Record<string, unknown> = {}
  const personal = nonEmpty({
    name: form.name,
    email: form.email,
    phone: form.phone,
    location: form.location,
    linkedIn: form.linkedIn,
    portfolio: form.portfolio,
  })
  if (Object.keys(personal).length) body.personalInfo = personal
  if (form.summary) body.summary = form.summary
  if (RESUME_TEMPLATES.includes(form.template)) body.template = form.template
  if (form.experience.length) {
    body.experience = form.experience.map((item) => ({
      title: item.title,
      company: item.company,
      startDate: item.startDate,
      ...(!item.current && item.endDate ? { endDate: item.endDate } : {}),
      ...nonEmpty({ location: item.location, description: item.description }),
    }))
  }
  if (form.education.length) {
    body.education = form.education.map((item) => ({
      degree: item.degree,
      school: item.school,
      field: '',
      year: item.graduationDate,
      ...nonEmpty({ gpa: item.gpa }),
    }))
  }
  if (form.skills.length) body.skills = { technical: [...form.skills] }
  if (form.projects.length) {
    body.projects = form.projects.map((project) => ({
      title: project.name,
      description: project.description,
      ...(project.technologies.length ? { technologies: [...project.technologies] } : {}),
      ...nonEmpty({ link: project.url }),
    }))
  }
  const roles = gamingList(form.gaming.roles)
  const genres = gamingList(form.gaming.genres)
  const achievements = gamingList(form.gaming.achievements)
  if (roles.length || genres.length || achievements.length) {
    body.gamingExperience = nonEmpty({
      gameEngines: roles.join(', '),
      genres: genres.join(', '),
      shippedTitles: achievements.join('; '),
    })
  }
  return body
}

/** The catalog key of the first rule the form breaks before a save, or nothing. */
export function firstSaveProblem(form: ResumeForm): string | undefined {
  const short = (text: string, length: number) => text.trim().length < length
  if (short(form.name, 2)) return 'resumePage.toasts.nameMinLength'
  if (!isEmailAddress(form.email.trim())) return 'resumePage.toasts.invalidEmail'
  if (short(form.summary, 50)) return 'resumePage.toasts.summaryMinLength'
  if (form.experience.some((item) => short(item.title, 2) || short(item.company, 2) || item.description.length < 20)) {
    return 'resumePage.toasts.experienceInvalid'
  }
  if (form.education.some((item) => short(item.degree, 2) || short(item.school, 2))) return 'resumePage.toasts.educationInvalid'
  if (form.projects.some((project) => short(project.name, 2) || project.description.length < 20)) {
    return 'resumePage.toasts.projectsInvalid'
  }
  return undefined
}

const filled = (text: string) => text.trim().length > 0

function hasGamingContent(value: GamingValue): boolean {
  return Array.isArray(value) ? value.some(filled) : filled(value)
}

/** Which of the six sections count as complete. */
export function completedSections(form: ResumeForm): Record<ResumeTab, boolean> {
  return {
    personal: filled(form.name) && filled(form.email) && filled(form.summary),
    experience: form.experience.length > 0 && form.experience.every((item) => filled(item.title) && filled(item.company) && filled(item.description)),
    education: form.education.length > 0 && form.education.every((item) => filled(item.degree) && filled(item.school)),
    skills: form.skills.length > 0,
    projects: form.projects.length > 0 && form.projects.every((project) => filled(project.name) && filled(project.description)),
    gaming: hasGamingContent(form.gaming.roles) || hasGamingContent(form.gaming.genres) || hasGamingContent(form.gaming.achievements),
  }
}

export function completionPercent(form: ResumeForm): number {
  const sections = Object.values(completedSections(form))
  return Math.round((sections.filter(Boolean).length / sections.length) * 100)
}

/** The tab a key press moves to in the editor's tab strip, or nothing for other keys. */
export function tabAfterKey(tabs: readonly ResumeTab[], current: ResumeTab, key: string): ResumeTab | undefined {
  const index = tabs.indexOf(current)
  switch (key) {
    case 'ArrowRight':
      return tabs[(index + 1) % tabs.length]
    case 'ArrowLeft':
      return tabs[(index - 1 + tabs.length) % tabs.length]
    case 'Home':
      return tabs[0]
    case 'End':
      return tabs[tabs.length - 1]
    default:
      return undefined
  }
}
